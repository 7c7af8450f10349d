// The LCD controller model on its own: register I/O, frame timing from
// virtual time and MCLK, and what the panel shows for a given RAM content
// and address set-up.
#include "soc/lcd_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/memory_map.h"

namespace emu {
namespace {

using board::kRamBase;
using board::kRamSize;
using enum LcdController::Register;

constexpr std::uint32_t kBuffer = 0x0c101000;  // a frame buffer, word-aligned

// The firmware's settings: 4-bit single scan, CLKVAL 28, 320 x 240.
constexpr std::uint32_t kLcdcon1Off = 0x1c020;
constexpr std::uint32_t kLcdcon2 = 0x13cef;

class LcdModel : public ::testing::Test {
protected:
    LcdModel() : bus(log, [] { return std::string("test"); }), ram(kRamSize, 0), memory(bus), lcd(bus, timing, memory) {
        log.setSink(nullptr);
        memory.mapMemory(kRamBase, ram, true);
    }

    void write(std::uint32_t offset, std::uint32_t value) { lcd.write(offset, value, 4); }
    std::uint32_t read(std::uint32_t offset) { return lcd.read(offset, 4); }
    std::uint8_t& byte(std::uint32_t address) { return ram[address - kRamBase]; }

    // Programs a 320 x 240 16-gray frame at `start`, rows `stride` bytes apart.
    void setUp(std::uint32_t start, bool bswp = true, std::uint32_t stride = 160) {
        std::uint32_t pagewidth = 80, offsize = (stride - 160) / 2;
        std::uint32_t end = start + stride * 240;
        write(LCDCON1, kLcdcon1Off);
        write(LCDCON2, kLcdcon2);
        write(LCDSADDR1, 2u << 27 | start >> 1);
        write(LCDSADDR2, (bswp ? 1u << 29 : 0) | (end & 0x3fffff) >> 1);
        write(LCDSADDR3, offsize << 9 | pagewidth);
    }
    void displayOn() { write(LCDCON1, read(LCDCON1) | 1); }

    // Lets virtual time pass up to `t`, serving the events due on the way.
    void advanceTo(VirtualTime t) {
        while (timing.nextEventTime() && *timing.nextEventTime() <= t) {
            timing.idleUntil(*timing.nextEventTime());
            timing.runDue();
        }
        timing.idleUntil(t);
    }
    void nextFrame() { advanceTo(timing.now() + lcd.framePeriod()); }

    // A pattern in which every byte of the frame differs from its neighbours.
    void fillPattern(std::uint32_t start, std::uint32_t length) {
        for (std::uint32_t i = 0; i < length; ++i) byte(start + i) = static_cast<std::uint8_t>(i * 37 + i / 160);
    }
    // The gray code of pixel x in the bytes of one row, high nibble first.
    std::uint8_t nibble(std::uint32_t rowAddress, int x) {
        std::uint8_t b = byte(rowAddress + x / 2);
        return x % 2 ? b & 0xf : b >> 4;
    }

    Log log;
    Bus bus;
    Timing timing;
    std::vector<std::uint8_t> ram;
    AddressSpace memory;
    LcdController lcd;
};

TEST_F(LcdModel, FramesComeAtTheRateTheClockSettingsGive) {
    struct Case {
        std::uint32_t lcdcon1, lcdcon2;
        std::uint64_t frameCycles;  // MCLK cycles per frame
    };
    const Case cases[] = {
        // 240 lines of 80 VCLK of 56 MCLK, plus WLH 4 and WDLY 4.
        {kLcdcon1Off, kLcdcon2, 240ull * (80 * 56 + 8)},
        // CLKVAL 10, WLH 12, WDLY 8; LINEBLANK 5 (40 cycles), HOZVAL 39, LINEVAL 99.
        {10u << 12 | 2u << 10 | 1u << 8 | 1u << 5, 5u << 21 | 39u << 10 | 99, 100ull * (40 * 20 + 12 + 8 + 40)},
    };
    for (const Case& c : cases) {
        for (std::uint64_t mclk : {Timing::kResetMclk, std::uint64_t{64'000'000}}) {
            timing.setMclk(mclk);
            write(LCDCON2, c.lcdcon2);
            write(LCDCON1, c.lcdcon1 | 1);
            VirtualTime start = timing.now();
            std::uint64_t before = lcd.frameCount();
            VirtualTime period = cyclesToTime(c.frameCycles, mclk);
            EXPECT_EQ(lcd.framePeriod(), period);
            advanceTo(start + 3 * period - 1);
            EXPECT_EQ(lcd.frameCount(), before + 2);
            advanceTo(start + 3 * period);
            EXPECT_EQ(lcd.frameCount(), before + 3);
            EXPECT_EQ(lcd.lastFrameTime(), start + 3 * period);
            write(LCDCON1, c.lcdcon1);
        }
    }
}

TEST_F(LcdModel, MclkIsReadAtEachFrame) {
    setUp(kBuffer);
    displayOn();
    VirtualTime slow = lcd.framePeriod();
    advanceTo(timing.now() + slow / 2);
    // The PLL changes mid-frame: this frame ends as planned, the next is faster.
    timing.setMclk(64'000'000);
    VirtualTime fast = lcd.framePeriod();
    EXPECT_LT(fast, slow);
    advanceTo(slow);
    EXPECT_EQ(lcd.frameCount(), 1u);
    advanceTo(slow + fast);
    EXPECT_EQ(lcd.frameCount(), 2u);
    EXPECT_EQ(lcd.lastFrameTime(), slow + fast);
}

TEST_F(LcdModel, LinecntCountsTheFrameDownAndRegistersReadBack) {
    setUp(kBuffer);
    EXPECT_EQ(read(LCDCON1), kLcdcon1Off);
    EXPECT_EQ(read(LCDCON2), kLcdcon2);
    EXPECT_EQ(read(LCDSADDR1), 0x10000000 | kBuffer >> 1);
    EXPECT_EQ(read(LCDSADDR3), 0x50u);
    displayOn();
    VirtualTime line = cyclesToTime(80 * 56 + 8, timing.mclk());
    EXPECT_EQ(read(LCDCON1) >> 22, 239u);
    advanceTo(timing.now() + 10 * line + line / 2);
    EXPECT_EQ(read(LCDCON1) >> 22, 229u);
    EXPECT_EQ(read(LCDCON1) & 0x3fffff, kLcdcon1Off | 1);
    nextFrame();
    EXPECT_EQ(read(LCDCON1) >> 22, 229u);  // the same line of the next frame
    write(LCDCON1, kLcdcon1Off);
    EXPECT_EQ(read(LCDCON1), kLcdcon1Off);
}

TEST_F(LcdModel, DitheringAndLookupRegistersKeepTheirImplementedBits) {
    EXPECT_EQ(read(DP1_2), 0xa5a5u);  // reset values: the manual's patterns
    EXPECT_EQ(read(DP6_7), 0x7fdfbfeu);
    EXPECT_EQ(read(DITHMODE), 0u);
    write(DP1_2, 0xffffffff);
    write(DP4_7, 0xffffffff);
    write(DITHMODE, 0xffffffff);
    write(BLUELUT, 0xffffffff);
    write(LCDCON3, 0xffffffff);
    EXPECT_EQ(read(DP1_2), 0xffffu);
    EXPECT_EQ(read(DP4_7), 0xfffffffu);
    EXPECT_EQ(read(DITHMODE), 0x7ffffu);
    EXPECT_EQ(read(BLUELUT), 0xffffu);
    EXPECT_EQ(read(LCDCON3), 1u);
}

TEST_F(LcdModel, PanelShowsTheBufferInAddressOrderWithByteSwap) {
    fillPattern(kBuffer, 38400);
    setUp(kBuffer);
    std::vector<LcdController::Image> seen;
    lcd.addFrameListener([&](const LcdController::Image& image) { seen.push_back(image); });
    displayOn();
    EXPECT_EQ(lcd.pixel(0, 0), 0) << "nothing shows before the first frame";
    nextFrame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], lcd.image());
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(lcd.pixel(x, y), nibble(kBuffer + 160 * y, x)) << x << "," << y;
}

TEST_F(LcdModel, WithoutByteSwapTheBytesOfEachWordShowReversed) {
    fillPattern(kBuffer, 38400);
    setUp(kBuffer, false);
    displayOn();
    nextFrame();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint32_t address = (kBuffer + 160 * y + x / 2) ^ 3;
            ASSERT_EQ(lcd.pixel(x, y), x % 2 ? byte(address) & 0xf : byte(address) >> 4) << x << "," << y;
        }
}

TEST_F(LcdModel, ChangesShowFromTheNextFrameAndInvvdInverts) {
    setUp(kBuffer);
    displayOn();
    nextFrame();
    byte(kBuffer + 160 * 7 + 3) = 0x9c;
    EXPECT_EQ(lcd.pixel(6, 7), 0);
    nextFrame();
    EXPECT_EQ(lcd.pixel(6, 7), 9);
    EXPECT_EQ(lcd.pixel(7, 7), 12);
    write(LCDCON1, read(LCDCON1) | 2);
    nextFrame();
    EXPECT_EQ(lcd.pixel(6, 7), 6);
    EXPECT_EQ(lcd.pixel(0, 0), 15);
}

TEST_F(LcdModel, OffBlanksThePanelAndStopsScanning) {
    fillPattern(kBuffer, 38400);
    setUp(kBuffer);
    int calls = 0;
    lcd.addFrameListener([&](const LcdController::Image&) { ++calls; });
    displayOn();
    nextFrame();
    nextFrame();
    EXPECT_EQ(lcd.frameCount(), 2u);
    write(LCDCON1, kLcdcon1Off);
    EXPECT_FALSE(lcd.displayOn());
    EXPECT_EQ(calls, 3);  // two frames and the blanking
    for (std::uint8_t p : lcd.image()) ASSERT_EQ(p, 0);
    EXPECT_FALSE(timing.nextEventTime());
    advanceTo(timing.now() + milliseconds(100));
    EXPECT_EQ(lcd.frameCount(), 2u);
}

TEST_F(LcdModel, PageWidthAndOffsizeSelectAViewOfAWiderScreen) {
    // A 640-pixel-wide virtual screen (320 bytes a row), viewed from x = 20.
    const std::uint32_t screen = 0x0c200000;
    fillPattern(screen, 320 * 240);
    setUp(screen + 10, true, 320);
    displayOn();
    nextFrame();
    EXPECT_FALSE(log.contains("LCDBASEL"));
    for (int y : {0, 1, 100, 239})
        for (int x : {0, 1, 2, 3, 100, 318, 319}) EXPECT_EQ(lcd.pixel(x, y), nibble(screen + 320 * y + 10, x));
}

TEST_F(LcdModel, ShorterLinesLeaveThePanelWhiteAndAShortPageShearsIt) {
    fillPattern(kBuffer, 38400);
    setUp(kBuffer);
    // 160 pixels a line from 40 half-words a row: each line is one row.
    write(LCDCON2, 39u << 10 | 239);
    write(LCDSADDR3, 40);
    displayOn();
    nextFrame();
    EXPECT_EQ(lcd.pixel(159, 5), nibble(kBuffer + 80 * 5, 159));
    EXPECT_EQ(lcd.pixel(160, 5), 0);
    // 320-pixel lines from 80-byte rows: each line takes two rows.
    write(LCDCON2, kLcdcon2);
    nextFrame();
    EXPECT_EQ(lcd.pixel(0, 1), nibble(kBuffer + 160, 0));
    EXPECT_EQ(lcd.pixel(160, 1), nibble(kBuffer + 240, 0));
    // 200 pixels from 50 half-words: lines of 100 bytes, not a multiple of
    // 16, each byte's two pixels where they belong up to the last.
    write(LCDCON2, 49u << 10 | 239);
    write(LCDSADDR3, 50);
    nextFrame();
    for (int x = 184; x < 200; ++x) EXPECT_EQ(lcd.pixel(x, 3), nibble(kBuffer + 100 * 3, x)) << x;
    EXPECT_EQ(lcd.pixel(200, 3), 0);
}

TEST_F(LcdModel, AFrameCrossingA4MbBoundaryWrapsWithinItsBank) {
    const std::uint32_t start = 0x0c400000 - 160;  // the last row of the first bank
    fillPattern(0x0c000000, 160);
    fillPattern(0x0c400000, 160);
    byte(start) = 0x5a;
    setUp(start);
    displayOn();
    nextFrame();
    EXPECT_EQ(lcd.pixel(0, 0), 5);
    EXPECT_EQ(lcd.pixel(1, 0), 0xa);
    for (int x : {0, 1, 77, 319}) EXPECT_EQ(lcd.pixel(x, 1), nibble(0x0c000000, x)) << x;
}

TEST_F(LcdModel, UnmodelledSettingsAreLoggedAndBlankThePanel) {
    std::fill(ram.begin() + (kBuffer - kRamBase), ram.begin() + (kBuffer - kRamBase) + 38400, 0xff);
    struct Case {
        const char* what;
        std::uint32_t offset, value;
        const char* logged;
    };
    const Case cases[] = {
        {"4-gray mode", LCDSADDR1, 1u << 27 | kBuffer >> 1, "MODESEL 1"},
        {"8-bit single scan", LCDCON1, kLcdcon1Off ^ 3u << 5, "DISMODE"},
        {"frame outside RAM", LCDSADDR1, 2u << 27 | 0x02000000 >> 1, "outside RAM"},
    };
    for (const Case& c : cases) {
        setUp(kBuffer);
        write(c.offset, c.value);
        displayOn();
        nextFrame();
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
        EXPECT_EQ(lcd.pixel(10, 10), 0) << c.what;
        write(LCDCON1, kLcdcon1Off);
    }
    setUp(kBuffer);
    write(LCDSADDR2, 1u << 29 | 0x1234);
    displayOn();
    EXPECT_TRUE(log.contains("LCDBASEL 0x00001234 is not the frame's end"));
}

// A frame of unchanged bytes and settings is not decoded again; any change
// of either shows at the next frame.
TEST_F(LcdModel, EveryFrameShowsTheBytesAndSettingsOfItsOwnScan) {
    fillPattern(kBuffer, 38400);
    setUp(kBuffer);
    displayOn();
    nextFrame();
    nextFrame();
    EXPECT_EQ(lcd.pixel(0, 0), nibble(kBuffer, 0));
    byte(kBuffer + 38399) ^= 0xff;
    nextFrame();
    EXPECT_EQ(lcd.pixel(319, 239), nibble(kBuffer + 239 * 160, 319));
    const LcdController::Image swapped = lcd.image();
    write(LCDSADDR2, read(LCDSADDR2) & ~(1u << 29));  // BSWP off
    nextFrame();
    EXPECT_NE(lcd.image(), swapped);
    EXPECT_EQ(lcd.pixel(0, 0), nibble(kBuffer + 3, 0));
}

// imageChanges() steps at every frame that changes the picture, and only
// then: not for unchanged bytes, bytes beyond the panel's edge or settings
// that draw the same; lines changed are decoded into the picture kept.
TEST_F(LcdModel, TheCountOfChangesStepsExactlyWhenThePictureChanges) {
    setUp(kBuffer);
    displayOn();
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 0u) << "a white frame on a white panel";
    write(LCDSADDR2, read(LCDSADDR2) & ~(1u << 29));  // BSWP off: still white
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 0u);
    fillPattern(kBuffer, 38400);
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 1u);
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 1u);
    byte(kBuffer + 160 * 3 + 17) ^= 0x10;
    byte(kBuffer + 160 * 200) ^= 0x01;
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 2u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint32_t address = (kBuffer + 160 * y + x / 2) ^ 3;
            ASSERT_EQ(lcd.pixel(x, y), x % 2 ? byte(address) & 0xf : byte(address) >> 4) << x << "," << y;
        }
    // 400-pixel lines: the last 40 bytes of each lie beyond the panel.
    write(LCDCON2, 99u << 10 | 239);
    write(LCDSADDR3, 100);
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 3u);
    byte(kBuffer + 190) ^= 0xff;
    nextFrame();
    EXPECT_EQ(lcd.imageChanges(), 3u);
    write(LCDCON1, kLcdcon1Off);
    EXPECT_EQ(lcd.imageChanges(), 4u) << "blanked";
}

}  // namespace
}  // namespace emu
