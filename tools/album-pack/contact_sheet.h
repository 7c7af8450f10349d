// The contact sheet of an album: its photos as the panel shows them (code
// c as the gray 255 - 17 c), `columns` to a row with 8-pixel gaps on a dark
// gray, in album order, each with a caption under it in the display's own
// 8 x 16 font, white: the photo's number in the album (that of its
// photoNN.bmp) and the name of the file it came from.  Written as an 8-bit
// gray PNG (stb_image_write).
//
//   +--------+ 8 +--------+ 8 ...
//   | photo  |   | photo  |        320 x 240
//   +--------+   +--------+
//    00 a.jpg     01 b.png         caption: 2 pixels down, 16 high
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/gray_codes.h"

namespace pack {

struct ContactSheet {
    int width, height;
    std::vector<std::uint8_t> gray;
};

// "03 beach.jpg": the photo's number and its file's name (without the
// folders), the start of a name too long for a caption given as "...".
// Characters the font lacks show as '?'.
std::string sheetCaption(int index, const std::string& source);

// `captions`: one per photo, or none.
ContactSheet contactSheet(const std::vector<tools::GrayCodes>& photos, int columns = 4,
                          const std::vector<std::string>& captions = {});
bool writePng(const std::string& path, const ContactSheet& sheet, std::string& error);

}  // namespace pack
