// The firmware's set-up of the LCD controller, and what the board's panel
// then shows: exactly lcd_buffer with the firmware's settings, something
// else when the byte swap or the address is wrong.
#include <gtest/gtest.h>

#include "album_layout.h"
#include "screen.h"

namespace emu {
namespace {

using namespace screen;

using enum LcdController::Register;

class LcdSetup : public ::testing::Test {
protected:
    // Port D gives its pins to the LCD controller, as sys_init leaves it:
    // without them no frame reaches the panel.
    LcdSetup() { fw.board().bus().write(Gpio::kBase + Gpio::PCOND, 0xaaaa, 4); }

    std::uint32_t call(const char* f) {
        CallResult r = fw.call(f);
        EXPECT_TRUE(r.returned) << f;
        return r.value & 0xff;
    }
    std::uint32_t reg(std::uint32_t offset) { return fw.board().bus().read(LcdController::kBase + offset, 4); }
    void setReg(std::uint32_t offset, std::uint32_t value) {
        fw.board().bus().write(LcdController::kBase + offset, value, 4);
    }
    std::uint32_t buffer() { return fw.address("lcd_buffer"); }
    LcdController& panel() { return fw.board().lcd(); }
    Screen onPanel() {
        Screen s;
        std::copy(panel().image().begin(), panel().image().end(), s.pixels.begin());
        return s;
    }
    Screen inBuffer() { return Screen::decode(fw.readBytes(buffer(), kBufferSize)); }

    Firmware fw;
};

TEST_F(LcdSetup, StatusFollowsInitOnAndOff) {
    EXPECT_EQ(call("lcd_status"), 0u);
    call("lcd_init");
    EXPECT_EQ(call("lcd_status"), 0x20u);
    EXPECT_FALSE(panel().displayOn());
    call("lcd_on");
    EXPECT_EQ(call("lcd_status"), 0x21u);
    EXPECT_TRUE(panel().displayOn());
    call("lcd_off");
    EXPECT_EQ(call("lcd_status"), 0x20u);
    EXPECT_FALSE(panel().displayOn());
    call("lcd_on");
    call("lcd_init");
    EXPECT_EQ(call("lcd_status"), 0x20u);
    EXPECT_FALSE(panel().displayOn());
}

TEST_F(LcdSetup, InitProgramsTheControllerForTheFramebuffer) {
    const std::uint32_t a = buffer();
    EXPECT_EQ(a % 4, 0u);
    EXPECT_EQ(a >> 22, (a + kBufferSize - 1) >> 22) << "lcd_buffer crosses a 4 MB boundary";
    EXPECT_EQ(fw.elf().symbol("lcd_buffer").size, kBufferSize);

    call("lcd_init");
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {
        {DITHMODE, 0x12210},
        {DP1_2, 0xa5a5},
        {DP4_7, 0xba5da65},
        {DP3_5, 0xa5a5f},
        {DP2_3, 0xd6b},
        {DP5_7, 0xeb7b5ed},
        {DP3_4, 0x7dbe},
        {DP4_5, 0x7ebdf},
        {DP6_7, 0x7fdfbfe},
        {REDLUT, 0},
        {GREENLUT, 0},
        {BLUELUT, 0},
        {LCDCON1, 0x1c020},
        {LCDCON2, 0x13cef},
        {LCDCON3, 0},
        {LCDSADDR1, 0x10000000 | a / 2},
        {LCDSADDR2, 0x20000000 | ((a + kBufferSize) & 0x3fffff) / 2},
        {LCDSADDR3, 0x50},
    };
    for (auto [offset, value] : expected) EXPECT_EQ(reg(offset), value) << "register at +" << std::hex << offset;

    call("lcd_on");
    EXPECT_EQ(reg(LCDCON1) & 0x3fffff, 0x1c021u);
    // The model accepts the set-up as it stands: nothing logged about it.
    for (const LogEntry& e : fw.board().log().entries())
        EXPECT_EQ(e.text.find("LCD controller"), std::string::npos) << e.text;
}

TEST_F(LcdSetup, PanelShowsExactlyTheFramebuffer) {
    call("lcd_init");
    std::vector<std::uint8_t> pattern(kBufferSize);
    for (std::uint32_t i = 0; i < kBufferSize; ++i) pattern[i] = static_cast<std::uint8_t>(i * 37 + i / 160);
    fw.writeBytes(buffer(), pattern);
    ASSERT_TRUE(fw.call("lcd_puts", {8, 8, 0xf, Arg::text("Cargando imagenes...")}).returned);
    call("lcd_on");
    fw.idle(panel().framePeriod());
    ASSERT_EQ(panel().frameCount(), 1u);
    EXPECT_TRUE(same(onPanel(), inBuffer()));

    // Without the byte swap the bytes of each word show in reverse order.
    const std::uint32_t saddr2 = reg(LCDSADDR2);
    setReg(LCDSADDR2, saddr2 & ~(1u << 29));
    fw.idle(panel().framePeriod());
    std::vector<std::uint8_t> swapped = fw.readBytes(buffer(), kBufferSize);
    for (std::uint32_t i = 0; i < kBufferSize; i += 4) std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
    EXPECT_FALSE(same(onPanel(), inBuffer()));
    EXPECT_TRUE(same(onPanel(), Screen::decode(swapped)));
    setReg(LCDSADDR2, saddr2);

    // A start address one row late shows the buffer moved up by a row (and
    // no longer ends where LCDSADDR2 says).
    fw.board().log().expectFault("is not the frame's end");
    const std::uint32_t saddr1 = reg(LCDSADDR1);
    setReg(LCDSADDR1, saddr1 + 80);
    fw.idle(panel().framePeriod());
    Screen panelNow = onPanel(), buffered = inBuffer();
    EXPECT_FALSE(same(panelNow, buffered));
    for (int y = 0; y < 239; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(panelNow.at(x, y), buffered.at(x, y + 1)) << x << "," << y;
    setReg(LCDSADDR1, saddr1);
    fw.idle(panel().framePeriod());
    EXPECT_TRUE(same(onPanel(), inBuffer()));

    call("lcd_off");
    EXPECT_TRUE(same(onPanel(), Screen()));
}

TEST_F(LcdSetup, DrawingWhileThePanelRefreshesIsExact) {
    call("lcd_init");
    call("lcd_on");
    fw.writeBytes(buffer(), std::vector<std::uint8_t>(kBufferSize, 0x77));
    // lcd_clear runs for several frame periods.
    CallResult r = fw.call("lcd_clear");
    ASSERT_TRUE(r.returned);
    EXPECT_GT(r.duration, 3 * panel().framePeriod());
    ASSERT_TRUE(fw.call("lcd_draw_box", {3, 18, 315, 50, 0xf, 2}).returned);
    EXPECT_TRUE(same(inBuffer(), Screen().fill(3, 18, 316, 51, kBlack).fill(5, 20, 314, 49, kWhite)));
    fw.idle(panel().framePeriod());
    EXPECT_TRUE(same(onPanel(), inBuffer()));
}

TEST_F(LcdSetup, FramesFollowEachOtherAtTheRateOfTheSettings) {
    call("lcd_init");
    std::vector<VirtualTime> frames;
    panel().addFrameListener([&](const LcdController::Image&) { frames.push_back(panel().lastFrameTime()); });
    call("lcd_on");
    // 240 lines of 80 VCLK (2 * 28 MCLK each) plus the shortest line pulse
    // and delay, 4 MCLK each: about 59 Hz at 64 MHz.
    const VirtualTime period = cyclesToTime(240 * (80 * 2 * 28 + 4 + 4), fw.board().timing().mclk());
    fw.idle(3 * period + period / 2);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1] - frames[0], period);
    EXPECT_EQ(frames[2] - frames[1], period);
}

TEST_F(LcdSetup, WallpaperIsTheBmpRowsComplementedAndTurnedRightSideUp) {
    // A BMP placed where the photo files go; the pixel data starts at an odd
    // offset, to show the offset field is honoured byte by byte.
    const std::uint32_t file = MAP_PHOTO_FILE(0);
    const std::uint32_t offset = 119;
    auto place = [&](auto pixelByte) {
        std::vector<std::uint8_t> pixels(kBufferSize);
        for (std::uint32_t i = 0; i < kBufferSize; ++i) pixels[i] = pixelByte(i / 160, i % 160);
        fw.writeBytes(file, album::bmpFile(offset, pixels));
        ASSERT_TRUE(fw.call("lcd_putWallpaper", {file}).returned);
    };
    struct Case {
        std::uint8_t fileByte, shownByte;
    };
    for (Case c : {Case{0xff, 0x00}, Case{0x00, 0xff}}) {
        place([&](std::uint32_t, std::uint32_t) { return c.fileByte; });
        EXPECT_EQ(fw.symbolBytes("lcd_buffer"), std::vector<std::uint8_t>(kBufferSize, c.shownByte));
    }
    place([](std::uint32_t row, std::uint32_t col) { return static_cast<std::uint8_t>(row * 3 + col); });
    std::vector<std::uint8_t> shown = fw.symbolBytes("lcd_buffer");
    for (std::uint32_t y = 0; y < 240; ++y)
        for (std::uint32_t x = 0; x < 160; ++x)
            ASSERT_EQ(shown[y * 160 + x], static_cast<std::uint8_t>(~((239 - y) * 3 + x))) << x << "," << y;
}

}  // namespace
}  // namespace emu
