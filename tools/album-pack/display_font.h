// The display's 8 x 16 font, the firmware's own table
// (firmware/BSP/src/font8x16.cpp, built for the host here), so that what
// album-pack writes in pictures reads as the panel would show it.
#pragma once

#include <cstdint>
#include <span>

namespace pack {

constexpr int kFontWidth = 8, kFontHeight = 16;

// The rows of `code`'s glyph from the top, bit 7 the leftmost column, a set
// bit ink; all zero for a code without a glyph.
std::span<const std::uint8_t, kFontHeight> displayGlyph(unsigned char code);

}  // namespace pack
