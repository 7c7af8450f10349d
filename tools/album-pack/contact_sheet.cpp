/*
 * Lays the photos out on one gray canvas, row by row, and writes the canvas as a PNG. The cell
 * size comes from the memory map, so a photo must be no larger than that.
 */
#include "contact_sheet.h"

#include <stb_image_write.h>

#include "album_map.h"

namespace pack {

namespace {

constexpr int kSheetGap = 8;
constexpr std::uint8_t kSheetBackground = 96;

}  // namespace

ContactSheet contactSheet(const std::vector<tools::GrayCodes>& photos, int columns) {
    // Rounds up, so a last row that is not full still counts: 14 photos in 4 columns give (14 + 3)
    // / 4 = 4 rows. `columns` must be above zero.
    const int rows = (static_cast<int>(photos.size()) + columns - 1) / columns;
    ContactSheet sheet{
        columns * (MAP_PHOTO_WIDTH + kSheetGap) + kSheetGap, rows * (MAP_PHOTO_HEIGHT + kSheetGap) + kSheetGap, {}};
    sheet.gray.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kSheetBackground);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // With 320 x 240 photos in 4 columns, photo 5 is in column 1 of row 1: left 8 + 328 = 336,
        // top 8 + 248 = 256.
        const int left = kSheetGap + static_cast<int>(i % columns) * (MAP_PHOTO_WIDTH + kSheetGap);
        const int top = kSheetGap + static_cast<int>(i / columns) * (MAP_PHOTO_HEIGHT + kSheetGap);
        for (int y = 0; y < photos[i].height; ++y)
            for (int x = 0; x < photos[i].width; ++x)
                sheet.gray[static_cast<std::size_t>(top + y) * sheet.width + left + x] =
                    tools::screenGray(photos[i].at(x, y));
    }
    return sheet;
}

bool writePng(const std::string& path, const ContactSheet& sheet, std::string& error) {
    // One byte a pixel without padding, so the stride is the width.
    if (stbi_write_png(path.c_str(), sheet.width, sheet.height, 1, sheet.gray.data(), sheet.width)) return true;
    error = path + ": cannot write the PNG";
    return false;
}

}  // namespace pack
