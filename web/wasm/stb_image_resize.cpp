// stb_image_resize's implementation, which album-pack's framing calls: the
// host build links Debian's libstb for it, the WebAssembly build compiles
// it here from the same header.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
