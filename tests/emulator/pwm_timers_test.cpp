// The PWM timers in virtual time: the clock of each prescaler and divider,
// TCON's start, manual update and auto-reload, the observation registers and
// the interrupt at count 0.
#include <gtest/gtest.h>

#include "bare_board.h"

namespace emu {
namespace {

using enum PwmTimers::Register;
using enum InterruptController::Register;
using enum ClockPower::Register;
constexpr std::uint32_t kTimers = PwmTimers::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;
constexpr std::uint32_t kClock = ClockPower::kBase;

// Each test gets a fresh board with MCLK at 64 MHz. Prescaler 0xc7 with divider code 4, used by
// most tests, then gives 64 MHz / 200 / 32 = 10 kHz, one count every 100 us.
class PwmTimersTest : public ::testing::Test {
protected:
    PwmTimersTest() {
        // LOCKTIME goes to 0 before PLLCON is written, so that a PLL change costs no lock time and
        // the exact durations in the tests hold.
        b.write(kClock + LOCKTIME, 0);
        b.write(kClock + PLLCON, 0x38021);  // 64 MHz
    }
    // Timer 3 from `count`: prescaler p, divider code d, one-shot or auto-reload.
    void startTimer3(std::uint32_t p, std::uint32_t d, std::uint32_t count, bool autoReload = false) {
        // Both configuration writes replace the whole register, so the fields of the other timers
        // become 0.
        b.write(kTimers + TCFG0, p << 8);
        b.write(kTimers + TCFG1, d << 12);
        b.write(kTimers + TCNTB3, count);
        // Timer 3's group in TCON begins at bit 16: 0x1 starts, 0x2 is the manual update that
        // loads the count, 0x8 is auto-reload. The update comes first and the second write clears
        // it, because a timer with the update still set holds its count.
        b.write(kTimers + TCON, (autoReload ? 0x8u : 0u) << 16 | 0x2u << 16);
        b.write(kTimers + TCON, (autoReload ? 0x8u : 0u) << 16 | 0x1u << 16);
    }
    // Bit 10 is timer 3, bit 8 timer 5 and bit 13 timer 0. A test that looks for a further
    // interrupt first clears the bit through I_ISPC.
    bool pending(int bit) { return (b.read(kIntc + INTPND) >> bit) & 1; }

    BareBoard b;
};

struct ClockCase {
    std::uint32_t prescaler;
    std::uint32_t divider;
    // Whole counts only: 64 MHz / 64 / 32 makes 31.25 counts in a millisecond, and that case
    // expects 31.
    std::uint32_t countsPerMs;
};

class TimerClock : public PwmTimersTest, public ::testing::WithParamInterface<ClockCase> {};

// MCLK / (prescaler + 1) / divider, divider codes 0..3 = 1/2..1/16, 4..7 = 1/32.
TEST_P(TimerClock, CountsAtMclkOverPrescalerAndDivider) {
    const ClockCase& c = GetParam();
    // Starting from 0xffff, even the fastest case (32000 counts) stays above 0 for the whole
    // millisecond, so the difference is the number of counts.
    startTimer3(c.prescaler, c.divider, 0xffff);
    b.pass(milliseconds(1));
    EXPECT_EQ(0xffff - b.read(kTimers + TCNTO3), c.countsPerMs);
}

INSTANTIATE_TEST_SUITE_P(Table, TimerClock,
                         ::testing::Values(ClockCase{0xc7, 4, 10}, ClockCase{0x3f, 4, 31}, ClockCase{0x00, 0, 32000},
                                           ClockCase{0xc7, 2, 40}, ClockCase{0x27, 1, 400}, ClockCase{0x03, 1, 4000},
                                           ClockCase{0x00, 3, 4000}, ClockCase{0x00, 7, 2000},
                                           ClockCase{0xff, 0, 125}));

TEST_F(PwmTimersTest, OneShotInterruptsOnceAtZeroAndStaysThere) {
    startTimer3(0xc7, 4, 100);  // 10 ms at 10 kHz
    EXPECT_EQ(b.read(kTimers + TCNTO3), 100u) << "the manual update loaded the count";
    // One picosecond short of the 100th count, so both the last step to 0 and the interrupt are
    // pinned to the exact instant.
    b.pass(milliseconds(10) - 1);
    EXPECT_EQ(b.read(kTimers + TCNTO3), 1u);
    EXPECT_FALSE(pending(10));
    b.pass(1);
    EXPECT_TRUE(pending(10));
    EXPECT_EQ(b.read(kTimers + TCNTO3), 0u);
    b.write(kIntc + I_ISPC, 1u << 10);
    b.pass(milliseconds(50));
    EXPECT_EQ(b.read(kTimers + TCNTO3), 0u) << "stopped at 0 until loaded again";
    EXPECT_FALSE(pending(10));
    EXPECT_FALSE(b.board.timers().counting(3));
}

TEST_F(PwmTimersTest, AutoReloadRestsOneTickAtZeroThenReloads) {
    startTimer3(0xc7, 4, 100, true);
    const VirtualTime tick = microseconds(100);
    b.pass(100 * tick);
    EXPECT_TRUE(pending(10));
    EXPECT_EQ(b.read(kTimers + TCNTO3), 0u);
    b.write(kIntc + I_ISPC, 1u << 10);
    b.pass(tick);
    EXPECT_EQ(b.read(kTimers + TCNTO3), 100u);
    // The first zero came at tick 100 and the reload at tick 101, so the next zero is due at tick
    // 201.
    b.pass(100 * tick - 1);
    EXPECT_FALSE(pending(10));
    b.pass(1);
    EXPECT_TRUE(pending(10)) << "every 101 ticks";
}

TEST_F(PwmTimersTest, NewCountBufferTakesEffectAtTheNextReload) {
    startTimer3(0xc7, 4, 100, true);
    b.pass(microseconds(5000));
    // Written 50 ticks into the run, which must leave the running count at 50. If the reload still
    // took the old 100, the last read would give 80 instead of 0.
    b.write(kTimers + TCNTB3, 20);
    EXPECT_EQ(b.read(kTimers + TCNTO3), 50u);
    b.pass(microseconds(5000 + 100 + 2000));  // to 0, one tick resting, 20 ticks
    EXPECT_EQ(b.read(kTimers + TCNTO3), 0u);
}

TEST_F(PwmTimersTest, ManualUpdateHoldsAndStopFreezes) {
    b.write(kTimers + TCFG0, 0xc7 << 8);
    b.write(kTimers + TCFG1, 4 << 12);
    b.write(kTimers + TCNTB3, 500);
    b.write(kTimers + TCON, 0x3u << 16);  // start with manual update still set: held
    b.pass(milliseconds(5));
    EXPECT_EQ(b.read(kTimers + TCNTO3), 500u);
    b.write(kTimers + TCON, 0x1u << 16);
    b.pass(milliseconds(5));
    EXPECT_EQ(b.read(kTimers + TCNTO3), 450u);
    b.write(kTimers + TCON, 0x0);
    b.pass(milliseconds(5));
    EXPECT_EQ(b.read(kTimers + TCNTO3), 450u);
    // With the manual update clear, the start bit does not reload from TCNTB3: the remaining 450
    // counts take the 45 ms.
    b.write(kTimers + TCON, 0x1u << 16);  // restarts from where it stopped
    b.pass(milliseconds(45));
    EXPECT_TRUE(pending(10));
}

TEST_F(PwmTimersTest, ControlGroupsOfTimer0AndTimer5) {
    b.write(kTimers + TCFG0, 0x00c70000);  // prescaler of timers 4 and 5
    b.write(kTimers + TCFG1, 0x00400000);  // timer 5 at 1/32
    b.write(kTimers + TCNTB5, 30);
    b.write(kTimers + TCNTB0, 7);
    // Timer 0's group begins at bit 0 and timer 5's at bit 24. Timer 5's auto-reload is bit 26,
    // the third of its group, whereas timer 0's is the fourth, bit 3.
    b.write(kTimers + TCON, 0x0200000a);  // manual update of timers 0 and 5, timer 0 auto-reload
    b.write(kTimers + TCON, 0x05000009);  // start both, timer 5 auto-reload
    EXPECT_EQ(b.read(kTimers + TCON), 0x05000009u);
    b.pass(milliseconds(3));
    EXPECT_EQ(b.read(kTimers + TCNTO5), 0u);
    EXPECT_TRUE(pending(8));
    b.pass(microseconds(100));
    EXPECT_EQ(b.read(kTimers + TCNTO5), 30u);
    EXPECT_TRUE(pending(13)) << "timer 0 at 32 MHz has run out many times";
    EXPECT_LE(b.read(kTimers + TCNTO0), 7u);
}

TEST_F(PwmTimersTest, ARunningTimerFollowsAnMclkChange) {
    startTimer3(0x00, 0, 64000);  // 2 ms at 32 MHz
    b.pass(milliseconds(1));
    // Half the count is gone by now. The 32000 left take 2 ms at 16 MHz, where the old clock would
    // have needed 1 ms.
    b.write(kClock + PLLCON, 0x38022);  // 32 MHz: the timer now counts at 16 MHz
    EXPECT_EQ(b.read(kTimers + TCNTO3), 32000u);
    b.pass(milliseconds(2) - 1);
    EXPECT_FALSE(pending(10));
    b.pass(1);
    EXPECT_TRUE(pending(10));
}

TEST_F(PwmTimersTest, RegistersReadBackAndBadAccessesAreLogged) {
    b.write(kTimers + TCNTB3, 0x12345);
    EXPECT_EQ(b.read(kTimers + TCNTB3), 0x2345u) << "16-bit buffers";
    b.write(kTimers + TCMPB3, 0x77);
    EXPECT_EQ(b.read(kTimers + TCMPB3), 0x77u);
    b.write(kTimers + TCNTO3, 1);
    // Bit 2 is timer 0's output inverter, which is reported in the log when set.
    b.write(kTimers + TCON, 0x4);
    EXPECT_TRUE(b.board.log().contains("read-only TCNTO3"));
    EXPECT_TRUE(b.board.log().contains("output inverter"));
}

}  // namespace
}  // namespace emu
