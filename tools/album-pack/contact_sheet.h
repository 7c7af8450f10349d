// The contact sheet of an album: its photos as the panel shows them (code
// c as the gray 255 - 17 c), `columns` to a row with 8-pixel gaps on a dark
// gray, in album order; written as an 8-bit gray PNG (stb_image_write).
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

ContactSheet contactSheet(const std::vector<tools::GrayCodes>& photos, int columns = 4);
bool writePng(const std::string& path, const ContactSheet& sheet, std::string& error);

}  // namespace pack
