/*
 * Gives a glyph as a view into the firmware's table, whose asserted size covers every code.
 */
#include "display_font.h"

#include "lcd.h"

namespace pack {

std::span<const std::uint8_t, kFontHeight> displayGlyph(unsigned char code) {
    static_assert(sizeof font == 256 * kFontHeight);
    return std::span<const std::uint8_t, kFontHeight>(font + code * kFontHeight, kFontHeight);
}

}  // namespace pack
