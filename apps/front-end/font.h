// A 5 × 7 pixel font for the window's labels, status line and help: digits,
// capital and small letters, the punctuation the window's texts use and the
// middle dot (·) that separates the status line's hints.  Glyphs are the
// program's own, one byte per row, bit 4 the leftmost column.  Texts are
// UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one column of space between glyphs

// The rows of the glyph of code point `c`; an unknown one gives a hollow box.
const std::array<std::uint8_t, kGlyphHeight>& glyph(char32_t c);
bool hasGlyph(char32_t c);

// The code points of a UTF-8 text (a byte that does not decode stands for
// itself, so that it shows as a box).
std::u32string codePoints(std::string_view text);

}  // namespace sim
