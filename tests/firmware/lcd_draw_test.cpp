// The display's pixel drawing: packing, bands, boxes and clearing, checked on
// the whole framebuffer after each call.
#include <gtest/gtest.h>

#include "screen.h"

namespace emu {
namespace {

using namespace screen;

class LcdDrawing : public Display {};

// A pixel lives in byte y * 160 + x / 2, even x in the high half. Writing one has to keep the
// other half of its byte, which the preset values make visible.
TEST_F(LcdDrawing, PutpixelPacksTwoPixelsPerByteLeftOneHigh) {
    call("lcd_putpixel", {0, 0, kBlack});
    EXPECT_EQ(fw->read8(buffer()), 0xf0);
    call("lcd_putpixel", {1, 0, kBlack});
    EXPECT_EQ(fw->read8(buffer()), 0xff);
    // Byte 38399 is 239 * 160 + 159, the last one. Pixel (319, 239) is its low half, so 0xab
    // becomes 0xa5 and the 0xa stays as pixel (318, 239).
    fw->write8(buffer() + 38399, 0xab);
    call("lcd_putpixel", {319, 239, 0x5});
    EXPECT_EQ(fw->read8(buffer() + 38399), 0xa5);
    call("lcd_putpixel", {6, 2, 0x3});
    EXPECT_EQ(fw->read8(buffer() + 2 * 160 + 3), 0x30);
    EXPECT_TRUE(same(shown(), Screen()
                                  .fill(0, 0, 1, 0, kBlack)
                                  .fill(319, 239, 319, 239, 5)
                                  .fill(318, 239, 318, 239, 0xa)
                                  .fill(6, 2, 6, 2, 3)));
}

TEST_F(LcdDrawing, GetpixelReadsBackEveryCodeAtEvenAndOddX) {
    for (int c = 0; c < 16; ++c) {
        call("lcd_putpixel", {c, 7, c});
        call("lcd_putpixel", {319 - c, 200, 15 - c});
    }
    // Reading starts only after all the writes, so a write that spoiled its neighbour in the same
    // byte would show up here.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(fw->call("lcd_getpixel", {c, 7}).value, static_cast<std::uint32_t>(c)) << c;
        EXPECT_EQ(fw->call("lcd_getpixel", {319 - c, 200}).value, static_cast<std::uint32_t>(15 - c)) << c;
    }
    // Pixels 4 and 5 of row 7 share byte 7 * 160 + 2 and hold codes 4 and 5, hence 0x45.
    EXPECT_EQ(fw->read8(buffer() + 7 * 160 + 2), 0x45);
}

TEST_F(LcdDrawing, PixelsOffTheScreenAreNeverWritten) {
    fill(0x00);
    armGuard();
    // Past the right or bottom edge, and far enough below that a 16-bit
    // byte index would wrap back into the buffer.
    const std::pair<int, int> offScreen[] = {{320, 0}, {0, 240}, {400, 3}, {0, 410}, {65535, 65535}};
    // Unchecked, these would land inside the picture: (320, 0) on the first byte of row 1, (400,
    // 3) in row 4, and (0, 410) at 65600, which wraps to byte 64 in 16 bits.
    for (auto [x, y] : offScreen) call("lcd_putpixel", {x, y, kBlack});
    // The band asks for columns 300 to 330 and rows 238 to 241; just the part up to (319, 239) may
    // be drawn.
    call("lcd_draw_hrow", {300, 330, 238, kBlack, 4});
    EXPECT_TRUE(guardIntact());
    EXPECT_TRUE(same(shown(), Screen().fill(300, 238, 319, 239, kBlack)));
    // With the buffer all black, a white answer cannot have been read from it.
    fill(0xff);
    EXPECT_EQ(fw->call("lcd_getpixel", {320, 0}).value, kWhite);
    EXPECT_EQ(fw->call("lcd_getpixel", {0, 240}).value, kWhite);
}

TEST_F(LcdDrawing, BandsAndFilledBoxesCoverTheirStatedExtents) {
    struct Case {
        const char* function;
        std::vector<Arg> args;
        int x0, y0, x1, y1;  // covered pixels; none when x0 > x1
        std::uint8_t color;
    };
    // The argument order differs by function: hrow takes left, right, top; vrow takes top, bottom,
    // left; the box takes left, top, right, bottom. Ends are inclusive, and a zero width or
    // reversed ends draw nothing.
    const Case cases[] = {
        {"lcd_draw_hrow", {10, 13, 5, kBlack, 2}, 10, 5, 13, 6, kBlack},
        {"lcd_draw_hrow", {0, 319, 239, kDarkGray, 1}, 0, 239, 319, 239, kDarkGray},
        {"lcd_draw_hrow", {10, 13, 5, kBlack, 0}, 1, 0, 0, 0, kBlack},
        {"lcd_draw_hrow", {14, 13, 5, kBlack, 2}, 1, 0, 0, 0, kBlack},
        {"lcd_draw_vrow", {5, 8, 10, kLightGray, 3}, 10, 5, 12, 8, kLightGray},
        {"lcd_draw_vrow", {0, 239, 319, kBlack, 1}, 319, 0, 319, 239, kBlack},
        {"lcd_draw_vrow", {5, 8, 10, kBlack, 0}, 1, 0, 0, 0, kBlack},
        {"lcd_draw_vrow", {9, 8, 10, kBlack, 3}, 1, 0, 0, 0, kBlack},
        {"lcd_draw_filled_box", {10, 20, 12, 20, kBlack}, 10, 20, 12, 20, kBlack},
        {"lcd_draw_filled_box", {101, 50, 218, 189, kDarkGray}, 101, 50, 218, 189, kDarkGray},
        {"lcd_draw_filled_box", {0, 0, 319, 239, kBlack}, 0, 0, 319, 239, kBlack},
        {"lcd_draw_filled_box", {10, 21, 12, 20, kBlack}, 1, 0, 0, 0, kBlack},
    };
    for (const Case& c : cases) {
        fill(0x00);
        call(c.function, c.args);
        EXPECT_TRUE(same(shown(), Screen().fill(c.x0, c.y0, c.x1, c.y1, c.color)))
            << c.function << "(" << c.args[0].value << ", " << c.args[1].value << ", " << c.args[2].value << ", ...)";
    }
}

TEST_F(LcdDrawing, BoxOutlinesGrowRightAndDownByTheirWidth) {
    struct Case {
        int xleft, yup, xright, ydown, width;
    };
    // With width 2 the outline covers one pixel more to the right and below;
    // (3, 18, 315, 50) is the frame of the menus' buttons.
    const Case cases[] = {{0, 0, 5, 5, 1}, {0, 0, 5, 5, 2}, {3, 18, 315, 50, 2}, {40, 60, 50, 64, 3}};
    for (const Case& c : cases) {
        fill(0x00);
        call("lcd_draw_box", {c.xleft, c.yup, c.xright, c.ydown, kBlack, c.width});
        int right = c.xright + c.width - 1, bottom = c.ydown + c.width - 1;
        // The outline is modelled as a solid box with its inside whitened. For (40, 60, 50, 64) at
        // width 3 the box covers x 40 to 52 and y 60 to 66, and the white inside is x 43 to 49 on
        // row 63 alone.
        Screen expected = Screen()
                              .fill(c.xleft, c.yup, right, bottom, kBlack)
                              .fill(c.xleft + c.width, c.yup + c.width, c.xright - 1, c.ydown - 1, kWhite);
        EXPECT_TRUE(same(shown(), expected))
            << c.xleft << ", " << c.yup << ", " << c.xright << ", " << c.ydown << " width " << c.width;
    }
}

TEST_F(LcdDrawing, ClearWhitensTheWholeScreen) {
    // Neither half of 0x5a is white, so a single missed pixel fails the comparison.
    fill(0x5a);
    call("lcd_clear");
    EXPECT_TRUE(same(shown(), Screen()));
}

}  // namespace
}  // namespace emu
