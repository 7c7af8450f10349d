// Timers and delays in virtual time: the calibrated software delays, timer 3
// as waits, stopwatch and timeout, and timer 0's interrupts.
#include <gtest/gtest.h>

#include "started_firmware.h"

namespace emu {
namespace {

using enum PwmTimers::Register;
using enum InterruptController::Register;
constexpr std::uint32_t kTimers = PwmTimers::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;
constexpr std::uint32_t kSlotTimer0 = VECTOR_SLOT_SOURCE(13);
constexpr std::uint32_t kTimer0 = 1u << 13;

// Delays and TickRanges inherit the set-up, so each suite gets a fresh board in the same static
// pointer. Within a suite the tests share it, timers and virtual time included, so a test that
// opens timer 0 has to close it again.
class Timers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fw = startedFirmware().release();
        // The software delays rest on the calibration made here; before it they return at once.
        if (!fw->call("timers_init").returned) throw std::runtime_error("timers_init did not return");
    }
    static void TearDownTestSuite() { delete fw; }

    static std::uint32_t reg(std::uint32_t address) { return fw->board().bus().read(address, 4); }
    // EXPECT and not ASSERT in both helpers, since ASSERT leaves by a plain return, which a
    // function with a result cannot have. limit is virtual time, so a function that hangs ends as
    // a failed call.
    static VirtualTime took(const char* function, std::vector<Arg> args = {}, VirtualTime limit = seconds(10)) {
        CallResult r = fw->call(function, args, limit);
        EXPECT_TRUE(r.returned) << function;
        return r.duration;
    }
    static std::uint32_t value(const char* function, std::vector<Arg> args = {}) {
        CallResult r = fw->call(function, args);
        EXPECT_TRUE(r.returned) << function;
        return r.value;
    }

    static Firmware* fw;
};
Firmware* Timers::fw = nullptr;

struct DelayCase {
    const char* function;
    std::uint32_t n;
    VirtualTime expected;
    VirtualTime tolerance;  // the calibration's resolution, or the reprogramming of timer 3
};

class Delays : public Timers, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(Delays, LastTheirVirtualTime) {
    const DelayCase& c = GetParam();
    VirtualTime d = took(c.function, {c.n});
    // The tolerance is added to d, not taken from expected, so that a delay of 0 is not compared
    // with a negative time.
    EXPECT_GE(d + c.tolerance, c.expected) << c.function << "(" << c.n << ")";
    EXPECT_LE(d, c.expected + c.tolerance) << c.function << "(" << c.n << ")";
}

// The software delays' tolerance grows with the wait, 0.1 % for 100 ms and for 2 s, as a
// calibration error repeats with the loops. The cases of 0 check that an empty count returns at
// once and does not wrap into a huge one.
INSTANTIATE_TEST_SUITE_P(Table, Delays,
                         ::testing::Values(DelayCase{"sw_delay_ms", 100, milliseconds(100), microseconds(100)},
                                           DelayCase{"sw_delay_ms", 1, milliseconds(1), microseconds(3)},
                                           DelayCase{"sw_delay_s", 2, seconds(2), milliseconds(2)},
                                           DelayCase{"sw_delay_ms", 0, 0, microseconds(5)},
                                           DelayCase{"sw_delay_s", 0, 0, microseconds(5)},
                                           DelayCase{"wait_for_1ms", 0, milliseconds(1), microseconds(5)},
                                           DelayCase{"wait_for_1s", 0, seconds(1), microseconds(5)},
                                           DelayCase{"timer3_delay_ms", 5, milliseconds(5), microseconds(25)},
                                           DelayCase{"timer3_delay_s", 2, seconds(2), microseconds(10)},
                                           DelayCase{"timer3_delay_ms", 0, 0, microseconds(5)},
                                           DelayCase{"timer3_delay_s", 0, 0, microseconds(5)}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             return std::string(info.param.function) + "_" + std::to_string(info.param.n);
                         });

TEST_F(Timers, CalibrationGivesLoopsPerSecondAndPerMillisecond) {
    std::uint32_t loopS = fw->read32(fw->address("timers.cpp:loop_s"));
    std::uint32_t loopMs = fw->read32(fw->address("timers.cpp:loop_ms"));
    EXPECT_GT(loopS, 0u);
    EXPECT_EQ(loopMs, loopS / 1000);
}

TEST_F(Timers, StopwatchCountsTicksOf100usAndSaturates) {
    took("timer3_start");
    // 10 ms are 100 ticks; the extra one allows for the time of the calls around the wait.
    fw->idle(milliseconds(10));
    std::uint32_t ticks = value("timer3_stop");
    EXPECT_GE(ticks, 100u);
    EXPECT_LE(ticks, 101u);

    took("timer3_start");
    // 7 s would be 70000 ticks, more than a 16-bit count holds, so the stopwatch has to stay at
    // 65535 and not start again and show 4464.
    fw->idle(seconds(7));
    EXPECT_EQ(value("timer3_stop"), 65535u);
}

TEST_F(Timers, TimeoutRunsOutAfterItsTicksAndStaysOut) {
    took("timer3_start_timeout", {50});
    EXPECT_EQ(value("timer3_timeout"), 0u);
    // 50 ticks are 5 ms, so the checks stand at about 4.9 ms and 5.1 ms. The second more shows
    // that the timeout does not start over.
    fw->idle(microseconds(4900));
    EXPECT_EQ(value("timer3_timeout"), 0u);
    fw->idle(microseconds(200));
    EXPECT_EQ(value("timer3_timeout"), 1u);
    fw->idle(seconds(1));
    EXPECT_EQ(value("timer3_timeout"), 1u);
}

TEST_F(Timers, ATimeoutOfZeroTicksReturnsAndHasRunOut) {
    EXPECT_LT(took("timer3_start_timeout", {0}, milliseconds(10)), microseconds(10));
    EXPECT_EQ(value("timer3_timeout"), 1u);
}

TEST_F(Timers, TimeoutAfterTheStopwatchMeansItsFullRange) {
    took("timer3_start");
    // The full range is 65535 ticks, or 6553.5 ms, which lies between the two checks at 6553 and
    // 6554 ms.
    fw->idle(milliseconds(6553));
    EXPECT_EQ(value("timer3_timeout"), 0u);
    fw->idle(milliseconds(1));
    EXPECT_EQ(value("timer3_timeout"), 1u);
}

// count is 64 MHz / (prescaler + 1) / 2^(divider + 1) / tps, rounded down. For tps 11, 0x27 + 1 is
// 40 and divider 1 is 1/4, so the timer counts at 400 kHz, and 400000 / 11 gives 36363.
struct TickCase {
    std::uint32_t tps;
    std::uint32_t prescaler;
    std::uint32_t divider;
    std::uint32_t count;
};

class TickRanges : public Timers, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickRanges, ChooseTheClockAndCountOfTimer0) {
    const TickCase& c = GetParam();
    HostHandler handler(*fw, 13);
    fw->board().bus().write(kTimers + TCFG0, 0x00c70000 | 0xc700, 4);  // other timers' fields, to be kept
    fw->board().bus().write(kTimers + TCFG1, 0x00440000 | 0x4000, 4);
    took("timer0_open_tick", {handler.address(), c.tps});
    EXPECT_EQ(reg(kTimers + TCFG0), 0x00c7c700u | c.prescaler);
    EXPECT_EQ(reg(kTimers + TCFG1), 0x00444000u | c.divider);
    EXPECT_EQ(reg(kTimers + TCNTB0), c.count);
    // 0x9 is the start bit and auto-reload; bit 1, the manual update that loads the count, has to
    // be clear again.
    EXPECT_EQ(reg(kTimers + TCON) & 0xf, 0x9u) << "started with auto-reload";
    // Must happen before handler goes out of scope: its destructor removes the hook but leaves the
    // slot, and an interrupt after that would run the bare return with its pending bit uncleared.
    // timer0_close puts the dummy back and masks the source.
    took("timer0_close");
}

// Pairs on both sides of 10, 100 and 1000, where the clock changes. Low rates need a slow clock
// for the count to fit 16 bits: tps 1 at 400 kHz would need 400000. Higher rates take a faster one
// for a finer period: tps 11 at 40 kHz would have 3636 steps instead of 36363.
INSTANTIATE_TEST_SUITE_P(Bounds, TickRanges,
                         ::testing::Values(TickCase{1, 0xc7, 2, 40000}, TickCase{10, 0xc7, 2, 4000},
                                           TickCase{11, 0x27, 1, 36363}, TickCase{100, 0x27, 1, 4000},
                                           TickCase{101, 0x03, 1, 39603}, TickCase{1000, 0x03, 1, 4000},
                                           TickCase{1001, 0x00, 0, 31968}, TickCase{65535, 0x00, 0, 488}),
                         [](const ::testing::TestParamInfo<TickCase>& info) {
                             return "tps" + std::to_string(info.param.tps);
                         });

TEST_F(Timers, ZeroTicksPerSecondLeavesTimer0Alone) {
    std::uint32_t mask = reg(kIntc + INTMSK);
    std::uint32_t slot = fw->read32(kSlotTimer0);
    std::uint32_t tcon = reg(kTimers + TCON);
    took("timer0_open_tick", {kScratch, 0});
    EXPECT_EQ(reg(kIntc + INTMSK), mask);
    EXPECT_EQ(fw->read32(kSlotTimer0), slot);
    EXPECT_EQ(reg(kTimers + TCON), tcon);
}

TEST_F(Timers, TickInterruptsTpsTimesASecond) {
    HostHandler handler(*fw, 13);
    took("timer0_open_tick", {handler.address(), 1000});
    fw->idle(milliseconds(100));
    took("timer0_close");
    // The hundredth interrupt falls at the end of the 100 ms, so 99 and 100 are both right.
    ASSERT_GE(handler.entries.size(), 99u);
    ASSERT_LE(handler.entries.size(), 100u);
    for (std::size_t i = 1; i < handler.entries.size(); ++i) {
        VirtualTime interval = handler.entries[i] - handler.entries[i - 1];
        EXPECT_GE(interval, microseconds(999));
        EXPECT_LE(interval, microseconds(1001));
    }
}

TEST_F(Timers, OneShotInterruptsOnceAfterItsMilliseconds) {
    HostHandler handler(*fw, 13);
    // Taken before the call, so the time to program the timer counts too and has to fit in the 0.1
    // ms. Four periods would pass in the 2 s, so a single entry proves that it does not repeat.
    VirtualTime start = fw->now();
    took("timer0_open_ms", {handler.address(), 500, 0});
    fw->idle(seconds(2));
    took("timer0_close");
    ASSERT_EQ(handler.entries.size(), 1u);
    EXPECT_NEAR(toMilliseconds(handler.entries[0] - start), 500.0, 0.1);
}

TEST_F(Timers, IntervalInterruptsEveryPeriodUntilClosed) {
    HostHandler handler(*fw, 13);
    took("timer0_open_ms", {handler.address(), 500, 1});
    // Interrupts at 500, 1000, 1500 and 2000 ms; the 50 ms more keep the fourth away from the
    // edge.
    fw->idle(milliseconds(2050));
    ASSERT_EQ(handler.entries.size(), 4u);
    for (std::size_t i = 1; i < handler.entries.size(); ++i)
        EXPECT_NEAR(toMilliseconds(handler.entries[i] - handler.entries[i - 1]), 500.0, 0.2);

    // Another source open (the RTC, which never raises here): timer0_close
    // touches only its own mask bit.
    std::uint32_t others = reg(kIntc + INTMSK) & ~(1u << 1);
    fw->board().bus().write(kIntc + INTMSK, others, 4);
    took("timer0_close");
    // others was read with timer 0 open, so its bit 13 is clear, and the close may add that bit
    // and no other.
    EXPECT_EQ(reg(kIntc + INTMSK), others | kTimer0);
    EXPECT_EQ(fw->read32(kSlotTimer0), fw->address("isr_TIMER0_dummy"));
    EXPECT_EQ(reg(kTimers + TCON) & 0xf, 0u);
    fw->idle(seconds(1));
    EXPECT_EQ(handler.entries.size(), 4u);
    fw->board().bus().write(kIntc + INTMSK, others | kTimer0 | (1u << 1), 4);
}

// The fields of the other timers, set from the host, survive every timer-3
// and timer-0 operation: each changes its own prescaler, divider and TCON
// group by a read-modify-write.
TEST_F(Timers, EachOperationChangesOnlyItsOwnTimersFields) {
    struct Own {
        std::uint32_t tcfg0, tcfg1, tcon;
    };
    constexpr Own kTimer3 = {0xff00, 0xf000, 0xf0000}, kTimer0Fields = {0xff, 0xf, 0xf};
    // Prescalers 0x11, 0x22, 0x33; dividers 1/4, 1/8, 1/16 in turn; the
    // auto-reload bit of every timer, none started.
    constexpr std::uint32_t kTcfg0 = 0x332211, kTcfg1 = 0x321321, kTcon = 0x4888808;
    HostHandler handler(*fw, 13);
    struct Case {
        const char* function;
        std::vector<Arg> args;
        Own own;
    };
    const Case cases[] = {
        {"timer3_start", {}, kTimer3},
        {"timer3_start_timeout", {100}, kTimer3},
        {"wait_for_1ms", {}, kTimer3},
        {"timer3_stop", {}, kTimer3},
        {"timer0_open_ms", {handler.address(), 500, 1}, kTimer0Fields},
        {"timer0_open_tick", {handler.address(), 100}, kTimer0Fields},
        {"timer0_close", {}, kTimer0Fields},
    };
    auto set = [&](std::uint32_t r, std::uint32_t v) { fw->board().bus().write(kTimers + r, v, 4); };
    // The fields are set afresh before each call, so a change left by one operation cannot hide or
    // cause one in the next, and the TCON write also stops a timer 0 the previous case started.
    // timer0_close stays last, so that the slot no longer points at handler when it goes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        set(TCFG0, kTcfg0);
        set(TCFG1, kTcfg1);
        set(TCON, kTcon);
        took(c.function, c.args);
        // For timer3_start TCFG0's own bits are 0xff00, so what is compared is 0x330011 on both
        // sides.
        EXPECT_EQ(reg(kTimers + TCFG0) & ~c.own.tcfg0, kTcfg0 & ~c.own.tcfg0);
        EXPECT_EQ(reg(kTimers + TCFG1) & ~c.own.tcfg1, kTcfg1 & ~c.own.tcfg1);
        EXPECT_EQ(reg(kTimers + TCON) & ~c.own.tcon, kTcon & ~c.own.tcon);
    }
    set(TCON, 0);
    set(TCFG0, 0);
    set(TCFG1, 0);
}

// timer3_stop leaves timer 3 stopped: its count no longer moves.
TEST_F(Timers, StopwatchStopsTheTimer) {
    took("timer3_start");
    fw->idle(milliseconds(10));
    took("timer3_stop");
    EXPECT_EQ(reg(kTimers + TCON) & (1u << 16), 0u);
    const std::uint32_t count = reg(kTimers + TCNTO3);
    fw->idle(milliseconds(10));
    EXPECT_EQ(reg(kTimers + TCNTO3), count);
}

// timers_init stops every timer that runs and zeroes every buffer: the
// counts freeze and TCON ends with nothing started or held in update.
TEST_F(Timers, InitStopsRunningTimers) {
    auto set = [&](std::uint32_t r, std::uint32_t v) { fw->board().bus().write(kTimers + r, v, 4); };
    for (std::uint32_t buffer : {TCNTB1, TCNTB2, TCNTB4, TCNTB5}) set(buffer, 0xffff);
    // Timers 1, 2, 4 and 5 loaded, then started with auto-reload.
    set(TCON, 0x2202200);
    set(TCON, 0x5909900);
    fw->idle(milliseconds(1));
    took("timers_init");
    EXPECT_EQ(reg(kTimers + TCON), 0u);
    std::vector<std::uint32_t> counts;
    for (std::uint32_t observation : {TCNTO1, TCNTO2, TCNTO4, TCNTO5}) counts.push_back(reg(kTimers + observation));
    fw->idle(milliseconds(5));
    std::size_t i = 0;
    for (std::uint32_t observation : {TCNTO1, TCNTO2, TCNTO4, TCNTO5})
        EXPECT_EQ(reg(kTimers + observation), counts[i++]) << "observation register " << observation;
    // Timer 3 is not in the list because timers_init itself uses it for the calibration, and timer
    // 5 has no compare buffer.
    for (std::uint32_t buffer : {TCNTB0, TCMPB0, TCNTB1, TCMPB1, TCNTB2, TCMPB2, TCNTB4, TCMPB4, TCNTB5})
        EXPECT_EQ(reg(kTimers + buffer), 0u) << "buffer register " << buffer;
}

TEST(TimersBeforeInit, SoftwareDelaysReturnAtOnce) {
    Firmware fw;
    // main has not run and nothing has calibrated the delays, so the 1 s asked for has to take
    // under 5 us.
    CallResult r = fw.call("sw_delay_ms", {1000});
    ASSERT_TRUE(r.returned);
    EXPECT_LT(r.duration, microseconds(5));
    r = fw.call("sw_delay_s", {10});
    ASSERT_TRUE(r.returned);
    EXPECT_LT(r.duration, microseconds(5));
}

// A calibration that measured no tick must not divide by zero: it counts as
// one tick, and the loop count saturates instead of wrapping.
TEST(TimersCalibration, ZeroTicksSaturateTheLoopCounts) {
    auto fw = startedFirmware();
    int standIn = fw->standIn("timer3_stop", [](const CallSite&) { return 0u; });
    ASSERT_TRUE(fw->call("timers_init").returned);
    fw->remove(standIn);
    EXPECT_EQ(fw->read32(fw->address("timers.cpp:loop_s")), 0xffffffffu);
    // 0xffffffff / 1000 rounded down: the saturated count is divided, not saturated a second time.
    EXPECT_EQ(fw->read32(fw->address("timers.cpp:loop_ms")), 4294967u);
}

}  // namespace
}  // namespace emu
