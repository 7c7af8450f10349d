/*
 * Draws an album's photos and captions into one gray picture and saves it as a PNG. sheetCaption()
 * turns a file name into font codes, one byte a glyph, and shortens it to the width of a photo.
 * contactSheet() then lays out equal cells on a filled background, copies each photo in and has
 * drawText() paint its caption. Nothing is clipped while drawing, so the sizes worked out
 * beforehand must hold.
 */
#include "contact_sheet.h"

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>

#include "album_map.h"
#include "display_font.h"

namespace pack {

namespace {

constexpr int kSheetGap = 8;
constexpr std::uint8_t kSheetBackground = 96;
constexpr std::uint8_t kCaptionInk = 255;
constexpr int kGlyphWidth = kFontWidth, kGlyphHeight = kFontHeight;
constexpr int kCaptionTop = 2;  // below the photo
constexpr int kCellHeight = MAP_PHOTO_HEIGHT + kCaptionTop + kGlyphHeight;
constexpr std::size_t kCaptionChars = MAP_PHOTO_WIDTH / kGlyphWidth;

// A glyph with no set bit counts as missing, which is why inFontCodes() has to let the space
// through by name.
bool drawsInk(unsigned char c) {
    for (std::uint8_t bits : displayGlyph(c))
        if (bits) return true;
    return false;
}

// The text as the font's codes: UTF-8 decoded, each character the font has
// no glyph for (most outside ASCII) a '?'.
std::string inFontCodes(const std::string& text) {
    std::string codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        // The mask strips the length bits from the lead byte: for c3 a9 it leaves 3, and 3 << 6 |
        // 0x29 gives 0xe9. The loop below also stops at the end of the text, so a sequence cut
        // short reads nothing beyond it.
        unsigned code = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k) code = code << 6 | (text[i + k] & 0x3f);
        i += length;
        codes +=
            code == ' ' || (code <= 0xff && drawsInk(static_cast<unsigned char>(code))) ? static_cast<char>(code) : '?';
    }
    return codes;
}

// Paints set bits only, leaving the background between strokes. The caller keeps the text inside
// the sheet.
void drawText(ContactSheet& sheet, int left, int top, const std::string& codes) {
    for (std::size_t k = 0; k < codes.size(); ++k)
        for (int row = 0; row < kGlyphHeight; ++row) {
            const std::uint8_t bits = displayGlyph(static_cast<unsigned char>(codes[k]))[row];
            for (int col = 0; col < kGlyphWidth; ++col)
                if (bits & (0x80 >> col))
                    sheet.gray[static_cast<std::size_t>(top + row) * sheet.width + left +
                               static_cast<int>(k) * kGlyphWidth + col] = kCaptionInk;
        }
}

}  // namespace

std::string sheetCaption(int index, const std::string& source) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d ", index);
    std::string name = inFontCodes(std::filesystem::path(source).filename().string());
    const std::size_t room = kCaptionChars - 3;
    // Keeps the end of the name, extension included. With 40 characters to a caption, 3 go to the
    // number and 3 to the dots, leaving the last 34.
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    return number + name;
}

ContactSheet contactSheet(const std::vector<tools::GrayCodes>& photos, int columns,
                          const std::vector<std::string>& captions) {
    // Rounds up, so 14 photos in 4 columns take 4 rows. `columns` must be above 0.
    const int rows = (static_cast<int>(photos.size()) + columns - 1) / columns;
    ContactSheet sheet{
        columns * (MAP_PHOTO_WIDTH + kSheetGap) + kSheetGap, rows * (kCellHeight + kSheetGap) + kSheetGap, {}};
    sheet.gray.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kSheetBackground);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // Photo 5 in 4 columns is in column 1 of row 1: left 8 + 328 = 336, top 8 + 266 = 274.
        const int left = kSheetGap + static_cast<int>(i % columns) * (MAP_PHOTO_WIDTH + kSheetGap);
        const int top = kSheetGap + static_cast<int>(i / columns) * (kCellHeight + kSheetGap);
        // A photo must not exceed the cell's MAP_PHOTO_WIDTH x MAP_PHOTO_HEIGHT, or it would run
        // into its neighbours.
        for (int y = 0; y < photos[i].height; ++y)
            for (int x = 0; x < photos[i].width; ++x)
                sheet.gray[static_cast<std::size_t>(top + y) * sheet.width + left + x] =
                    tools::screenGray(photos[i].at(x, y));
        if (i < captions.size())
            drawText(sheet, left, top + MAP_PHOTO_HEIGHT + kCaptionTop, captions[i].substr(0, kCaptionChars));
    }
    return sheet;
}

bool writePng(const std::string& path, const ContactSheet& sheet, std::string& error) {
    if (stbi_write_png(path.c_str(), sheet.width, sheet.height, 1, sheet.gray.data(), sheet.width)) return true;
    error = path + ": cannot write the PNG";
    return false;
}

}  // namespace pack
