// The board drawn part by part: after each change the painter redraws only
// the rectangles of what changed, and the canvas is the picture drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "board_view.h"

namespace sim {
namespace {

bool samePixels(const Canvas& a, const Canvas& b) { return std::equal(a.data(), a.data() + a.pixels(), b.data()); }

TEST(BoardPainter, RedrawsOnlyWhatChangedAndEndsAsThePictureDrawnWhole) {
    const BoardLayout l(2);
    Canvas painted(l.width(), l.height()), whole(l.width(), l.height());
    BoardPainter painter(painted, l);
    emu::LcdFrame frame;
    BoardPicture p;
    p.frame = &frame;
    p.status = "T 0.000 S";
    ASSERT_EQ(painter.update(p).size(), 1u) << "the first update draws everything";
    EXPECT_TRUE(painter.update(p).empty()) << "nothing changed, nothing drawn";

    const Rect lcd = l.lcd();
    auto rows = [&](int first, int last) { return Rect{lcd.x, lcd.y + 2 * first, lcd.w, 2 * (last - first + 1)}; };
    const emu::LcdFrame other = [] {
        emu::LcdFrame f;
        f.codes.fill(7);
        return f;
    }();
    struct Step {
        const char* what;
        std::function<void()> change;
        Rect redrawn;
    };
    const Step steps[] = {
        {"one LCD row", [&] { frame.codes[100 * 320 + 5] = 15; }, rows(100, 100)},
        {"two rows apart: the band between", [&] { frame.codes[10 * 320] = frame.codes[20 * 320 + 319] = 3; },
         rows(10, 20)},
        {"a key held", [&] { p.keys[5] = true; }, l.key(5)},
        {"the right LED", [&] { p.rightLed = true; }, l.led(true)},
        {"the digit", [&] { p.segments = 0x12; }, l.digit()},
        {"the left button", [&] { p.leftButton = true; }, l.button(false)},
        {"the status line", [&] { p.status = "T 0.250 S"; }, l.status()},
        {"the help over the LCD", [&] { p.help = true; }, lcd},
        {"a row under the help: all of the LCD", [&] { frame.codes[0] = 1; }, lcd},
        {"the help gone", [&] { p.help = false; }, lcd},
        {"no frame", [&] { p.frame = nullptr; }, lcd},
        {"a frame again", [&] { p.frame = &other; }, lcd},
        {"a frame version given", [&] { p.frame = &frame, p.frameVersion = 1; }, lcd},
        {"a new version: compared", [&] { frame.codes[50 * 320] = 9, p.frameVersion = 2; }, rows(50, 50)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const std::vector<Rect> redrawn = painter.update(p);
        ASSERT_EQ(redrawn.size(), 1u);
        EXPECT_EQ(redrawn[0].x, s.redrawn.x);
        EXPECT_EQ(redrawn[0].y, s.redrawn.y);
        EXPECT_EQ(redrawn[0].w, s.redrawn.w);
        EXPECT_EQ(redrawn[0].h, s.redrawn.h);
        drawBoard(whole, l, p);
        EXPECT_TRUE(samePixels(painted, whole));
    }
    // While the version stays, the frame counts as unchanged.
    frame.codes[60 * 320] = 4;
    EXPECT_TRUE(painter.update(p).empty());
}

// Every scale draws each LCD pixel as a square of its code's gray.
TEST(BoardPainter, DrawsEachLcdPixelAsASquareAtEveryScale) {
    emu::LcdFrame frame;
    for (std::size_t i = 0; i < frame.codes.size(); ++i) frame.codes[i] = static_cast<std::uint8_t>(i * 7 % 16);
    BoardPicture p;
    p.frame = &frame;
    for (int scale = 1; scale <= 8; ++scale) {
        SCOPED_TRACE(scale);
        const BoardLayout l(scale);
        Canvas c(l.width(), l.height());
        drawBoard(c, l, p);
        for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {319, 0}, {5, 17}, {318, 239}, {319, 239}}) {
            const std::uint32_t g = emu::grayLevel(frame.codes[y * emu::LcdFrame::kWidth + x]);
            const std::uint32_t argb = 0xff000000u | g << 16 | g << 8 | g;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    ASSERT_EQ(c.at(l.lcd().x + x * scale + dx, l.lcd().y + y * scale + dy), argb) << x << "," << y;
        }
    }
}

// The LCD drawn sixteen pixels at a time: every pixel, whatever its place
// in its group of sixteen, shows its own code's gray, at the scales drawn
// by whole vectors (into memory aligned for them or not) and at one drawn
// pixel by pixel.
TEST(BoardPainter, DrawsEveryLcdPixelInItsOwnGray) {
    emu::LcdFrame frame;
    for (std::size_t i = 0; i < frame.codes.size(); ++i)
        frame.codes[i] = static_cast<std::uint8_t>((i * 7 + i / emu::LcdFrame::kWidth) % 16);
    BoardPicture p;
    p.frame = &frame;
    const struct {
        int scale;
        int offset;  // pixels from the start of an aligned buffer
    } cases[] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}};
    for (const auto& [scale, offset] : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << scale << ", offset " << offset);
        const BoardLayout l(scale);
        std::vector<std::uint32_t> memory(static_cast<std::size_t>(l.width()) * l.height() + offset);
        Canvas c(l.width(), l.height(), memory.data() + offset);
        drawBoard(c, l, p);
        for (int y = 0; y < l.lcd().h; ++y)
            for (int x = 0; x < l.lcd().w; ++x) {
                const std::uint32_t g = emu::grayLevel(frame.at(x / scale, y / scale));
                ASSERT_EQ(c.at(l.lcd().x + x, l.lcd().y + y), 0xff000000u | g << 16 | g << 8 | g) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace sim
