// Fuzz target: album-pack's reading of a person's photo, from the file's
// first bytes to an upright linear-light image: the choice of decoder by
// the file's signature, the walk of the file's structure (cut short? where
// is the EXIF block?), the refusal of absurd sizes before decoding, the EXIF
// or TIFF orientation and the turn it asks for, then the framing of what
// loaded to a miniature's size (the resizer takes only a picture of at
// least one pixel).  Any file is either an image of at least one pixel,
// every value in [0, 1], or refused with an error.  The decoders themselves
// are the libraries' (libjpeg, stb_image, libtiff, libwebp).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framing.h"
#include "image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pack::LoadedPhoto photo;
    std::string error;
    // A smaller limit than album-pack's: its refusal is fuzzed the same, and
    // a header of up to 100 million pixels that decodes would take longer
    // under the sanitizers than the fuzzer's timeout.
    constexpr long kFuzzMaxPixels = 1 << 22;
    if (!pack::decodePhoto(std::vector<std::uint8_t>(data, data + size), photo, error, kFuzzMaxPixels)) return 0;
    const pack::LinearImage& image = photo.image;
    if (image.width <= 0 || image.height <= 0 || photo.orientation < 1 || photo.orientation > 8) std::abort();
    for (float v : image.y)
        if (!(v >= 0.0f && v <= 1.0001f)) std::abort();  // [0, 1] but for rounding
    pack::frame(image, 16, 12, pack::Framing::Fit);
    return 0;
}
