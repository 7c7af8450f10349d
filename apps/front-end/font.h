// A 5 × 7 pixel font for the window's labels, status line and help: digits,
// capital letters (lower case is drawn in capitals) and a little
// punctuation.  Glyphs are the program's own, one byte per row, bit 4 the
// leftmost column.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one column of space between glyphs

// The rows of `c`'s glyph; an unknown character gives a hollow box.
const std::array<std::uint8_t, kGlyphHeight>& glyph(char c);

}  // namespace sim
