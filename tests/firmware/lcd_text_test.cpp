// Text on the display: the font table's layout, opaque character cells,
// line wrapping, double size and the number forms.
#include <gtest/gtest.h>

#include <string>

#include "screen.h"

namespace emu {
namespace {

using namespace screen;

// The expected pictures are built from glyph cells at given places, so the firmware's own advance
// and wrapping are checked against positions written out by hand.
class LcdText : public Display {
protected:
    // The expected picture of `text` from (x, y) on, one cell per character
    // at the given places.
    static Screen cells(Screen s, const std::string& text, const std::vector<std::pair<int, int>>& at,
                        std::uint8_t color = kBlack, int scale = 1) {
        // There must be a place in `at` for each character. The cast keeps codes above 127, such
        // as 0xf1, from turning into negative glyph numbers.
        for (std::size_t i = 0; i < text.size(); ++i)
            s.glyph(at[i].first, at[i].second, glyphOf(static_cast<unsigned char>(text[i])), color, scale);
        return s;
    }
    // The cells of a text that stays on one line.
    static Screen line(Screen s, int x, int y, const std::string& text, std::uint8_t color = kBlack, int scale = 1) {
        std::vector<std::pair<int, int>> at;
        // The advance is 8 pixels, or 16 at double size. There is no wrapping here, so the text
        // has to fit on its line.
        for (std::size_t i = 0; i < text.size(); ++i) at.emplace_back(x + static_cast<int>(i) * 8 * scale, y);
        return cells(std::move(s), text, at, color, scale);
    }
};

// Rows of a glyph that hold ink, as (first, last); (-1, -1) when blank.
std::pair<int, int> inkRows(const std::uint8_t* g) {
    int first = -1, last = -1;
    for (int r = 0; r < 16; ++r)
        if (g[r]) {
            // A first row still at -1 means no ink yet; later inked rows only move the last one.
            if (first < 0) first = r;
            last = r;
        }
    return {first, last};
}

TEST_F(LcdText, FontTableFollowsTheCodeAssignmentAndCellLayout) {
    std::vector<std::uint8_t> font = fw->symbolBytes("font");
    ASSERT_EQ(font.size(), 4096u);
    // A glyph is 16 bytes, one per row from the top, found at code * 16: "A" is code 65 and starts
    // at byte 1040. Bit 7 is the leftmost column, so 0x10 is ink at column 3.
    const std::vector<std::uint8_t> a(font.begin() + 'A' * 16, font.begin() + 'A' * 16 + 16);
    const std::vector<std::uint8_t> bang(font.begin() + '!' * 16, font.begin() + '!' * 16 + 16);
    EXPECT_EQ(a,
              (std::vector<std::uint8_t>{0, 0, 0, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0}));
    EXPECT_EQ(bang,
              (std::vector<std::uint8_t>{0, 0, 0, 0x18, 0x3c, 0x3c, 0x3c, 0x18, 0x18, 0, 0x18, 0x18, 0, 0, 0, 0}));

    for (int c = 0; c < 256; ++c) {
        const std::uint8_t* g = &font[c * 16];
        // Codes 209 and 241 are the capital and small n with tilde in Latin-1. Every other code
        // outside 33 to 126, the space included, must be blank.
        bool drawn = (c >= 33 && c <= 126) || c == 209 || c == 241;
        EXPECT_EQ(inkRows(g).first >= 0, drawn) << "code " << c;
        EXPECT_EQ(g[0] | g[15], 0) << "code " << c << ": rows 0 and 15 are blank";
        // The percent sign is the one glyph allowed to use the last column; elsewhere it stays
        // empty and separates neighbouring characters.
        if (c != '%') {
            for (int r = 0; r < 16; ++r) EXPECT_EQ(g[r] & 1, 0) << "code " << c << ": column 7, row " << r;
        }
    }
    EXPECT_TRUE(std::equal(&font[209 * 16], &font[210 * 16], &font[241 * 16])) << "N and n with tilde share a glyph";

    auto expectRows = [&](const std::string& chars, int first, int last) {
        for (char ch : chars)
            EXPECT_EQ(inkRows(&font[static_cast<unsigned char>(ch) * 16]), std::make_pair(first, last)) << ch;
    };
    expectRows("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 3, 11);
    expectRows("acemnorsuvwxz", 6, 11);
    expectRows("bdhkl", 3, 11);
    expectRows("gpqy", 6, 13);
    expectRows("_", 13, 13);
}

TEST_F(LcdText, ACharacterPaintsItsWholeCell) {
    // On a black screen the white part of a cell shows too, so a routine that painted only the ink
    // would fail.
    fill(0xff);
    call("lcd_putchar", {0, 0, kBlack, 'A'});
    Screen black = Screen().fill(0, 0, 319, 239, kBlack);
    EXPECT_TRUE(same(shown(), cells(black, "A", {{0, 0}})));
    // Row 3 of "A" is ink at column 3 only; rows 0 to 2 and 12 to 15 white.
    Screen s = shown();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s.at(k, 3), k == 3 ? kBlack : kWhite) << k;
    for (int r : {0, 1, 2, 12, 13, 14, 15})
        for (int k = 0; k < 8; ++k) EXPECT_EQ(s.at(k, r), kWhite) << k << "," << r;

    // An odd x makes the cell straddle bytes: columns 101 to 108 begin in the low half of one byte
    // and end in the high half of another, and the outer halves must survive.
    call("lcd_putchar", {101, 50, kDarkGray, 'g'});
    // The "g" is first modelled in black along with the "A", then its cell is painted over in dark
    // gray, the colour expected to remain.
    EXPECT_TRUE(same(shown(), cells(black, "Ag", {{0, 0}, {101, 50}}, kBlack).glyph(101, 50, glyphOf('g'), kDarkGray)));
}

TEST_F(LcdText, BlankCodesEraseAndBothTildeNsLookAlike) {
    fill(0xff);
    // Newline and tab are ordinary blank cells here and do not move the text position: six codes
    // whiten 6 * 8 = 48 columns of one line.
    call("lcd_puts", {0, 0, kBlack, Arg::text("\n\t \x7f\xd0\xff")});
    Screen expected = Screen().fill(0, 0, 319, 239, kBlack).fill(0, 0, 6 * 8 - 1, 15, kWhite);
    EXPECT_TRUE(same(shown(), expected));

    fill(0x00);
    call("lcd_puts", {0, 0, kBlack, Arg::text("\xd1")});
    call("lcd_puts", {8, 0, kBlack, Arg::text("\xf1")});
    EXPECT_TRUE(same(shown(), line(Screen(), 0, 0, "\xf1\xf1")));
}

TEST_F(LcdText, NewTextOverwritesOldTextInPlace) {
    call("lcd_puts", {40, 100, kBlack, Arg::text("Siguiente")});
    // Both words have nine letters, so each old cell is painted over; a shorter word would leave
    // the end of the old one standing.
    call("lcd_puts", {40, 100, kBlack, Arg::text("Aleatorio")});
    EXPECT_TRUE(same(shown(), line(Screen(), 40, 100, "Aleatorio")));
}

TEST_F(LcdText, StringsWrapWhenTheNextCharacterWouldNotFit) {
    struct Case {
        const char* function;
        int x, y;
        std::string text;
        std::vector<std::pair<int, int>> at;  // where each character lands
        int scale;
    };
    // A cell may end exactly at the right edge, since 312 + 8 = 320. The next one goes to x = 0,
    // not back to the starting x, and down by a cell's height: 16 rows, or 32 at double size, so y
    // 100 becomes 132.
    const Case cases[] = {
        {"lcd_puts", 304, 0, "abc", {{304, 0}, {312, 0}, {0, 16}}, 1},
        {"lcd_puts", 312, 0, "ab", {{312, 0}, {0, 16}}, 1},
        {"lcd_puts", 0, 40, "", {}, 1},
        {"lcd_puts_x2", 288, 0, "abc", {{288, 0}, {304, 0}, {0, 32}}, 2},
        {"lcd_puts_x2", 304, 100, "ab", {{304, 100}, {0, 132}}, 2},
    };
    for (const Case& c : cases) {
        fill(0x00);
        call(c.function, {c.x, c.y, kBlack, Arg::text(c.text)});
        EXPECT_TRUE(same(shown(), cells(Screen(), c.text, c.at, kBlack, c.scale)))
            << c.function << "(" << c.x << ", " << c.y << ", \"" << c.text << "\")";
    }
}

TEST_F(LcdText, DoubleSizeMakesEachFontPixelATwoByTwoBlock) {
    fill(0xff);
    call("lcd_putchar_x2", {0, 0, kBlack, 'A'});
    Screen s = shown();
    // The ink at column 3, row 3 of "A" becomes columns 6 and 7 on rows 6 and 7.
    for (auto [x, y] : {std::pair{6, 6}, {7, 6}, {6, 7}, {7, 7}}) EXPECT_EQ(s.at(x, y), kBlack) << x << "," << y;
    // Three of these pixels touch that block from outside; (6, 31) is in the last row of the
    // 32-row cell.
    for (auto [x, y] : {std::pair{5, 6}, {8, 6}, {6, 5}, {6, 31}}) EXPECT_EQ(s.at(x, y), kWhite) << x << "," << y;
    EXPECT_TRUE(same(s, Screen().fill(0, 0, 319, 239, kBlack).glyph(0, 0, glyphOf('A'), kBlack, 2)));
}

TEST_F(LcdText, NumbersDrawTheirConversionText) {
    struct Case {
        const char* function;
        std::uint32_t value;
        const char* text;
        int scale;
    };
    // Negative numbers travel as their 32-bit two's complement pattern. Hex is expected in lower
    // case, without prefix or leading zeros.
    const Case cases[] = {
        {"lcd_putint", static_cast<std::uint32_t>(-42), "-42", 1},
        {"lcd_putint", 7, "7", 1},
        {"lcd_puthex", 0xbeef, "beef", 1},
        {"lcd_puthex", 0xffffffff, "ffffffff", 1},
        {"lcd_putint_x2", 2147483647, "2147483647", 2},
        {"lcd_puthex_x2", 0x1f, "1f", 2},
    };
    for (const Case& c : cases) {
        fill(0x00);
        call(c.function, {16, 48, kBlack, c.value});
        EXPECT_TRUE(same(shown(), line(Screen(), 16, 48, c.text, kBlack, c.scale))) << c.function << " " << c.text;
    }
}

TEST_F(LcdText, AStatusLineReachingPastTheBottomStaysInTheBuffer) {
    // The settings menu writes at y = 225: the blank last row of its cells
    // falls on y = 240, off the screen.
    armGuard();
    // Row 15 of the cells falls on 225 + 15 = 240, whose first byte, 240 * 160 = 38400, is just
    // past the buffer. Nothing may be written there, not even white.
    call("lcd_puts", {0, 225, kBlack, Arg::text("Pulse")});
    EXPECT_TRUE(guardIntact());
    EXPECT_TRUE(same(shown(), line(Screen(), 0, 225, "Pulse")));
}

}  // namespace
}  // namespace emu
