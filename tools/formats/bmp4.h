// The photo and miniature files of an album: Windows BMP, 4 bits a pixel,
// 118 bytes of header, little-endian:
//
//   offset  size  field
//   0       2     "BM"
//   2       4     file size
//   10      4     offset of the pixel data = 118
//   14      4     40 (BITMAPINFOHEADER)
//   18      4     width          22  4  height (positive: bottom row first)
//   26      2     1 plane        28  2  4 bits per pixel
//   30      4     0 (no compression)
//   34      4     size of the pixel data
//   38      8     72 dpi (2835 pixels a metre) across and down
//   46      8     16 colours used, 16 important
//   54      64    palette: entry v is gray 17 * v (0 black ... 15 white)
//   118     ...   rows of width / 2 bytes, bottom row first,
//                 two pixels a byte:  +-------+-------+
//                                     | left  | right |
//                                     +-------+-------+
//                                      7    4  3    0
//
// The firmware reads only the offset at byte 10 and the rows, and
// complements every byte: file value v becomes panel code 15 - v.  With the
// palette above an ordinary image viewer shows the file as the panel does.
// Widths are even and rows a multiple of four bytes (160 and 72), so rows
// carry no padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/gray_codes.h"

namespace tools {

constexpr std::uint32_t kBmp4HeaderSize = 118;

std::vector<std::uint8_t> bmp4File(const GrayCodes& image);

// Reads a file in exactly the form above, `width` x `height`; false with
// `error` set ("4 bits per pixel expected, not 8") otherwise.  The palette
// must be the gray ramp, or a viewer would not show what the panel shows.
bool parseBmp4(const std::vector<std::uint8_t>& file, int width, int height, GrayCodes& image, std::string& error);

}  // namespace tools
