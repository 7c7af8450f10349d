// The seven-segment digit and the LEDs, driven by the firmware and read
// back from the board's latch and pins.
#include <gtest/gtest.h>

#include "harness/firmware.h"

namespace emu {
namespace {

// Calls the firmware's segment and LED functions on an emulated board, then compares what their
// status functions report with the board's own latch and pins. GoogleTest builds the fixture anew
// for each test, so each one starts with its own Firmware and needs no cleanup or order among
// tests.
class SegsAndLeds : public ::testing::Test {
protected:
    std::uint32_t call(const char* f, std::vector<Arg> args = {}) {
        CallResult r = fw.call(f, args);
        EXPECT_TRUE(r.returned) << f;
        // Only the low byte is compared, so bits above it in the returned register cannot fail a
        // test.
        return r.value & 0xff;
    }
    SevenSegment& segs() { return fw.board().segs(); }
    const Leds& leds() { return fw.board().leds(); }

    Firmware fw;
};

TEST_F(SegsAndLeds, EveryDigitShowsOnTheLatch) {
    for (int d = 0; d < 16; ++d) {
        call("segs_putchar", {d});
        EXPECT_EQ(segs().digit(), d);
        EXPECT_EQ(segs().latch(), SevenSegment::patternOf(d));
        EXPECT_EQ(call("segs_status"), static_cast<std::uint32_t>(d));
    }
}

TEST_F(SegsAndLeds, OnlyTheLowNibbleCountsAndOffBlanks) {
    // 0x1e & 0xf is 0xe, shown as E and reported as 14.
    call("segs_putchar", {0x1e});
    EXPECT_EQ(segs().character(), 'E');
    EXPECT_EQ(call("segs_status"), 14u);
    call("segs_off");
    EXPECT_TRUE(segs().blank());
    EXPECT_EQ(call("segs_status"), 0xffu);
    // Lights a digit first, so that the blank latch below must come from segs_init and not from
    // the earlier segs_off.
    call("segs_putchar", {3});
    call("segs_init");
    EXPECT_EQ(segs().latch(), 0xff);
}

TEST_F(SegsAndLeds, LedsSwitchAndReportOneAtATime) {
    // The port B latch is low at reset: once outputs, both pins light.
    call("leds_init");
    EXPECT_EQ(call("led_status", {1}), 1u);
    EXPECT_TRUE(leds().left());
    // The argument is a mask: bit 0 is the left LED, bit 1 the right, so 3 switches both.
    call("led_off", {3});
    EXPECT_EQ(call("led_status", {1}), 0u);
    EXPECT_EQ(call("led_status", {2}), 0u);
    EXPECT_FALSE(leds().left());

    call("led_on", {3});
    EXPECT_TRUE(leds().left());
    EXPECT_TRUE(leds().right());
    EXPECT_EQ(call("led_status", {1}), 1u);
    EXPECT_EQ(call("led_status", {2}), 1u);
    // Unlike the switching functions, led_status takes a single LED: 3 gives 0 even with both lit.
    EXPECT_EQ(call("led_status", {3}), 0u);

    call("led_toggle", {2});
    EXPECT_FALSE(leds().right());
    EXPECT_TRUE(leds().left());
    call("led_toggle", {2});
    EXPECT_TRUE(leds().right());

    call("led_off", {1});
    EXPECT_FALSE(leds().left());
    EXPECT_EQ(call("led_status", {1}), 0u);
}

TEST_F(SegsAndLeds, LedFunctionsLeaveTheOtherPortBPinsAlone) {
    call("leds_init");
    // Taken after leds_init, whose own port changes don't count; 0x600 masks out bits 9 and 10,
    // the ones the LED calls may change.
    std::uint32_t before = fw.board().gpio().data(Port::B) & ~0x600u;
    call("led_on", {3});
    call("led_toggle", {1});
    EXPECT_EQ(fw.board().gpio().data(Port::B) & ~0x600u, before);
}

TEST_F(SegsAndLeds, ModuleStateIsFoundByFile) {
    call("segs_putchar", {9});
    EXPECT_EQ(fw.read8(fw.address("segs.cpp:state")), 9);
}

// Without leds_init both read dark, whereas after it the left one reads lit.
TEST_F(SegsAndLeds, StatusBeforeAnyLedCallIsDark) {
    EXPECT_EQ(call("led_status", {1}), 0u);
    EXPECT_EQ(call("led_status", {2}), 0u);
}

}  // namespace
}  // namespace emu
