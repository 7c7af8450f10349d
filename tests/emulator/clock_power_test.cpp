// Clock and power management: MCLK from PLLCON and CLKSLOW, the PLL's lock
// time, the core's speed at MCLK, and IDLE.
#include <gtest/gtest.h>

#include "bare_board.h"
#include "board/bootrom/layout.h"

namespace emu {
namespace {

using enum ClockPower::Register;
using enum InterruptController::Register;
constexpr std::uint32_t kClock = ClockPower::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;

TEST(ClockPower, ResetValues) {
    BareBoard b;
    EXPECT_EQ(b.read(kClock + PLLCON), 0x38080u);
    EXPECT_EQ(b.read(kClock + CLKCON), 0x7ff8u);
    EXPECT_EQ(b.read(kClock + CLKSLOW), 0x9u);
    EXPECT_EQ(b.read(kClock + LOCKTIME), 0xfffu);
    EXPECT_EQ(b.board.timing().mclk(), 51'200'000u);
}

struct PllCase {
    std::uint32_t pllcon;
    std::uint64_t mclk;
};

class PllFormula : public ::testing::TestWithParam<PllCase> {};

// (MDIV + 8) x 8 MHz / ((PDIV + 2) x 2^SDIV).
TEST_P(PllFormula, GivesMclk) {
    BareBoard b;
    b.write(kClock + PLLCON, GetParam().pllcon);
    EXPECT_EQ(b.board.timing().mclk(), GetParam().mclk);
    EXPECT_EQ(b.read(kClock + PLLCON), GetParam().pllcon);
}

INSTANTIATE_TEST_SUITE_P(Values, PllFormula,
                         ::testing::Values(PllCase{0x38080, 51'200'000}, PllCase{0x38021, 64'000'000},
                                           PllCase{0x38022, 32'000'000}, PllCase{0x38023, 16'000'000},
                                           PllCase{0x34031, 48'000'000}, PllCase{0x48031, 64'000'000},
                                           PllCase{0x00000, 32'000'000}));

TEST(ClockPower, SlowModeDividesTheCrystal) {
    BareBoard b;
    const std::pair<std::uint32_t, std::uint64_t> cases[] = {
        {0x10, 8'000'000}, {0x11, 4'000'000}, {0x14, 1'000'000}, {0x3f, 266'666}, {0x08, 51'200'000}};
    for (auto [clkslow, mclk] : cases) {
        b.write(kClock + CLKSLOW, clkslow);
        EXPECT_EQ(b.board.timing().mclk(), mclk) << std::hex << clkslow;
        EXPECT_EQ(b.read(kClock + CLKSLOW), clkslow);
    }
    b.write(kClock + CLKSLOW, 0x20);  // PLL off outside slow mode
    EXPECT_TRUE(b.board.log().contains("PLL off outside slow mode"));
}

TEST(ClockPower, PllChangeHoldsTheClockForTheLockTime) {
    BareBoard b;
    b.write(kClock + LOCKTIME, 800);  // 100 us of the 8 MHz crystal
    VirtualTime t0 = b.now();
    std::uint64_t c0 = b.cycles();
    b.write(kClock + PLLCON, 0x38021);
    EXPECT_EQ(b.now() - t0, microseconds(100));
    EXPECT_EQ(b.cycles(), c0) << "no MCLK cycle while the PLL locks";

    b.write(kClock + CLKSLOW, 0x10);  // in slow mode the PLL locks in the background
    t0 = b.now();
    b.write(kClock + PLLCON, 0x38080);
    EXPECT_EQ(b.now(), t0);
}

// The halt loop is one branch in the boot ROM, a 16-bit bank with 6 cycles
// of access time (12 per word): 2 S + 1 N fetches, 36 cycles; the flat
// timing charges 4.
TEST(ClockPower, TheCoreRunsItsCyclesAtMclk) {
    struct Case {
        bool flat;
        std::uint32_t pllcon;
        double perMs;
    };
    const Case cases[] = {{false, 0x38080, 51'200 / 36.0}, {false, 0x38021, 64'000 / 36.0},
                          {false, 0x38022, 32'000 / 36.0}, {true, 0x38080, 12'800},
                          {true, 0x38021, 16'000},         {true, 0x38022, 8'000}};
    for (const Case& c : cases) {
        BareBoard b;
        b.board.cpu().setFlatTiming(c.flat);
        b.write(kClock + PLLCON, c.pllcon);
        b.board.runFor(milliseconds(1));
        std::uint64_t before = b.board.timing().instructions();
        b.board.runFor(milliseconds(1));
        EXPECT_NEAR(static_cast<double>(b.board.timing().instructions() - before), c.perMs, 2.0)
            << (c.flat ? "flat " : "") << std::hex << c.pllcon;
    }
}

TEST(ClockPower, EventsHeldToACycleFollowMclk) {
    BareBoard b;
    Timing& t = b.board.timing();
    Event e;
    VirtualTime fired = 0;
    e.callback = [&](VirtualTime) { fired = t.now(); };
    t.scheduleAtCycle(e, t.cycles() + 51'200);  // 1 ms at 51.2 MHz
    b.pass(microseconds(500));
    b.write(kClock + LOCKTIME, 0);
    b.write(kClock + PLLCON, 0x38022);  // 32 MHz: the other 25,600 cycles take 0.8 ms
    b.pass(milliseconds(2));
    EXPECT_EQ(fired, microseconds(1300));
}

TEST(ClockPower, IdleStopsTheCoreUntilAnInterruptRequest) {
    BareBoard b;
    b.write(kClock + CLKCON, 0x7ffc);
    EXPECT_TRUE(b.board.idle());
    EXPECT_EQ(b.read(kClock + CLKCON), 0x7ffcu) << "the bit is not cleared by itself";
    std::uint64_t before = b.board.timing().instructions();
    b.board.runFor(milliseconds(5));
    EXPECT_EQ(b.board.timing().instructions(), before);
    EXPECT_EQ(b.now(), milliseconds(5));

    b.write(kIntc + INTCON, 0x0);  // IRQ line on
    b.write(kIntc + INTMSK, 0x0);  // all open
    b.board.intc().setPending(13);
    b.board.runFor(milliseconds(1));
    EXPECT_FALSE(b.board.idle());
    EXPECT_GT(b.board.timing().instructions(), before);
}

// IDLE that nothing can end: every source masked, the global mask, or the
// only open source's line off in INTCON; an armed watchdog reset ends it.
TEST(ClockPower, IdleThatNothingCanWakeIsAGuestError) {
    struct Case {
        const char* what;
        std::uint32_t intcon, intmsk, wtcon;
        bool fault;
    };
    for (Case c :
         {Case{"every source masked", 0x0, 0x07ffffff, 0, true}, Case{"the global mask", 0x0, 0x04000000, 0, true},
          Case{"the IRQ line off", 0x2, 0x03ffdfff, 0, true}, Case{"timer 0 open", 0x0, 0x03ffdfff, 0, false},
          Case{"the watchdog's reset armed", 0x0, 0x07ffffff, 0x8021, false}}) {
        SCOPED_TRACE(c.what);
        BareBoard b;
        b.write(kIntc + INTCON, c.intcon);
        b.write(kIntc + INTMSK, c.intmsk);
        b.write(Watchdog::kBase + Watchdog::WTCON, c.wtcon);
        b.write(kClock + CLKCON, 0x7ffc);
        EXPECT_EQ(b.board.log().contains("nothing can wake the core"), c.fault);
    }
}

TEST(ClockPower, UnmodelledModesAreLogged) {
    BareBoard b;
    b.write(kClock + CLKCON, 0x7ff9);
    EXPECT_TRUE(b.board.log().contains("STOP and SL_IDLE"));
}

// Each gated block, its clock's CLKCON bit and a register that reads back.
struct GatedBlock {
    const char* name;
    int bit;
    std::uint32_t address;
};

TEST(ClockPower, ABlockWithItsClockOffDoesNotAnswer) {
    const GatedBlock blocks[] = {
        {"PWM timers", 3, PwmTimers::kBase + PwmTimers::TCNTB0},
        {"zdma", 4, Zdma::kBase + Zdma::ZDISRC},
        {"LCD controller", 6, LcdController::kBase + LcdController::LCDCON2},
        {"UART0", 8, Uart::kBase0 + Uart::UBRDIV},
        {"UART1", 9, Uart::kBase1 + Uart::UBRDIV},
        {"gpio", 10, Gpio::kBase + Gpio::PUPC},
        {"adc", 12, Adc::kBase + Adc::ADCPSR},
    };
    for (const GatedBlock& g : blocks) {
        BareBoard b;
        b.write(g.address, 0x15);
        b.write(kClock + CLKCON, 0x7ff8 & ~(1u << g.bit));
        EXPECT_EQ(b.read(g.address), 0u) << g.name;
        b.write(g.address, 0x2a);
        EXPECT_TRUE(b.board.log().contains(std::string(g.name) + ": register read while its clock is off (CLKCON bit " +
                                           std::to_string(g.bit) + ")"))
            << g.name;
        b.write(kClock + CLKCON, 0x7ff8);
        EXPECT_EQ(b.read(g.address), 0x15u) << g.name << ": the write while off was not taken";
    }
}

}  // namespace
}  // namespace emu
