#include "harness/screen_text.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace emu {

namespace {

constexpr int kFontGlyphs = 256;
constexpr char kFirstPrintable = '!';
constexpr char kLastPrintable = '~';
// The x of the last cell that fits on a line: lcd_puts wraps after it.
constexpr int kLastCellX = LcdFrame::kWidth - ScreenText::kCellWidth;

}  // namespace

std::size_t ScreenText::CellHash::operator()(const Cell& c) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : c) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

ScreenText::ScreenText(const std::vector<std::uint8_t>& font) {
    if (font.size() != static_cast<std::size_t>(kFontGlyphs * kCellHeight))
        throw std::invalid_argument("a font table is 256 glyphs of 16 bytes, not " + std::to_string(font.size()) +
                                    " bytes");
    // Glyphs lie one after another, a byte per row: 'A' (65) starts at byte 65 * 16 = 1040.
    for (int code = 0; code < kFontGlyphs; ++code)
        for (int r = 0; r < kCellHeight; ++r) glyphs_[code][r] = font[code * kCellHeight + r];
    // emplace keeps the first entry, so of two characters with the same shape the lower code is
    // the one read back.
    for (char c = kFirstPrintable; c <= kLastPrintable; ++c) byShape_.emplace(glyphs_[static_cast<std::uint8_t>(c)], c);
}

ScreenText ScreenText::ofFirmware(Firmware& firmware) {
    if (!firmware.elf().findSymbol("font"))
        throw std::runtime_error("the firmware has no 8 x 16 font table 'font' to read text with");
    return ScreenText(firmware.symbolBytes("font"));
}

// One byte per row, leftmost pixel in the top bit: ink in columns 0 and 7 gives 0x81. Two
// different ink codes in the cell give no mask. Rows below the screen stay 0; the caller must have
// checked that the cell starts on the screen and fits its width.
std::optional<ScreenText::Cell> ScreenText::inkMask(const LcdFrame& frame, int x, int y) {
    Cell mask{};
    std::uint8_t ink = 0;
    int bottom = std::min(kCellHeight, LcdFrame::kHeight - y);
    for (int r = 0; r < bottom; ++r) {
        for (int k = 0; k < kCellWidth; ++k) {
            std::uint8_t code = frame.at(x + k, y + r);
            if (code == 0) continue;
            if (ink != 0 && code != ink) return std::nullopt;
            ink = code;
            mask[r] |= static_cast<std::uint8_t>(0x80 >> k);
        }
    }
    return mask;
}

std::optional<char> ScreenText::cellAt(const LcdFrame& frame, int x, int y) const {
    if (x < 0 || y < 0 || x > kLastCellX || y >= LcdFrame::kHeight) return std::nullopt;
    auto mask = inkMask(frame, x, y);
    if (!mask) return std::nullopt;
    // Blank is settled before the lookup, as the shape table starts at '!' and has no entry for
    // the space.
    if (*mask == Cell{}) return ' ';
    auto it = byShape_.find(*mask);
    if (it == byShape_.end()) return std::nullopt;
    return it->second;
}

// Row by row, leaving at the first row that differs: most places of a
// search differ in their first row.
bool ScreenText::cellShows(const LcdFrame& frame, int x, int y, const Cell& glyph) {
    std::uint8_t ink = 0;
    int bottom = std::min(kCellHeight, LcdFrame::kHeight - y);
    for (int r = bottom; r < kCellHeight; ++r)
        if (glyph[r] != 0) return false;  // ink that would lie below the screen
    for (int r = 0; r < bottom; ++r) {
        for (int k = 0; k < kCellWidth; ++k) {
            std::uint8_t code = frame.at(x + k, y + r);
            bool inked = glyph[r] & (0x80 >> k);
            if (inked != (code != 0)) return false;
            if (!inked) continue;
            if (ink != 0 && code != ink) return false;
            ink = code;
        }
    }
    return true;
}

// Text does not wrap here: a character that would start beyond the last full cell makes the match
// fail. Ink is compared within each cell, so neighbouring characters may differ in shade.
bool ScreenText::showsAt(const LcdFrame& frame, std::string_view text, int x, int y) const {
    for (char c : text) {
        if (x < 0 || y < 0 || x > kLastCellX || y >= LcdFrame::kHeight) return false;
        if (!cellShows(frame, x, y, glyphs_[static_cast<std::uint8_t>(c)])) return false;
        x += kCellWidth;
    }
    return true;
}

// One pixel first: the text's first ink (of its first character that has
// any) must be there, which most places of a screen, white or a photo's
// texture, fail at once; the whole text is compared only where it is.
std::optional<std::pair<int, int>> ScreenText::find(const LcdFrame& frame, std::string_view text) const {
    std::optional<std::pair<int, int>> ink;  // the first ink's offset from the text's top-left pixel
    for (std::size_t i = 0; i < text.size() && !ink; ++i) {
        const Cell& glyph = glyphs_[static_cast<std::uint8_t>(text[i])];
        for (int r = 0; r < kCellHeight && !ink; ++r)
            if (glyph[r]) ink.emplace(static_cast<int>(i) * kCellWidth + std::countl_zero(glyph[r]), r);
    }
    for (int y = 0; y < LcdFrame::kHeight; ++y)
        for (int x = 0; x <= kLastCellX; ++x) {
            if (ink) {
                const int inkX = x + ink->first, inkY = y + ink->second;
                if (inkX >= LcdFrame::kWidth || inkY >= LcdFrame::kHeight || frame.at(inkX, inkY) == 0) continue;
            }
            if (showsAt(frame, text, x, y)) return std::make_pair(x, y);
        }
    return std::nullopt;
}

// A run goes on over single spaces between characters.
ScreenLine ScreenText::runFrom(const LcdFrame& frame, char first, int x, int y) const {
    ScreenLine line{std::string(1, first), x, y};
    int next = x + kCellWidth;
    while (auto n = cellAt(frame, next, y)) {
        if (*n == ' ') {
            auto after = cellAt(frame, next + kCellWidth, y);
            if (!after || *after == ' ') break;
        }
        line.text += *n;
        next += kCellWidth;
    }
    return line;
}

// A small glyph's part can look like another glyph in a cell that overlaps
// it (the foot of a comma like an apostrophe): cells overlapping a run found
// before are skipped.
std::vector<ScreenLine> ScreenText::lines(const LcdFrame& frame) const {
    std::vector<ScreenLine> found;
    auto overlapsFound = [&found](int x, int y) {
        for (const ScreenLine& l : found)
            if (y < l.y + kCellHeight && y + kCellHeight > l.y &&
                x < l.x + kCellWidth * static_cast<int>(l.text.size()) && x + kCellWidth > l.x)
                return true;
        return false;
    };
    for (int y = 0; y < LcdFrame::kHeight; ++y) {
        for (int x = 0; x <= kLastCellX; ++x) {
            if (overlapsFound(x, y)) continue;
            auto c = cellAt(frame, x, y);
            if (!c || *c == ' ') continue;
            found.push_back(runFrom(frame, *c, x, y));
            x += kCellWidth * static_cast<int>(found.back().text.size()) - 1;
        }
    }
    return found;
}

}  // namespace emu
