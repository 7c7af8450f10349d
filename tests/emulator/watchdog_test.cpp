// The watchdog: on from reset, counting at MCLK / (prescaler + 1) / factor,
// and resetting the board when its count runs out.
#include <gtest/gtest.h>

#include <cstring>

#include "bare_board.h"

namespace emu {
namespace {

using enum Watchdog::Register;
using enum InterruptController::Register;
constexpr std::uint32_t kWatchdog = Watchdog::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;

// 0x8000 counts of (0x80 + 1) x 16 cycles at 51.2 MHz.
constexpr VirtualTime kResetTimeout = 1'320'960'000'000;  // ps

TEST(Watchdog, RunsFromResetAndResetsTheBoard) {
    BareBoard b(true);
    EXPECT_EQ(b.read(kWatchdog + WTCON), 0x8021u);
    EXPECT_EQ(b.read(kWatchdog + WTDAT), 0x8000u);
    EXPECT_EQ(b.read(kWatchdog + WTCNT), 0x8000u);
    b.pass(milliseconds(100));
    EXPECT_EQ(b.read(kWatchdog + WTCNT), 0x8000u - 2480u);  // 100 ms / 40.3125 us

    b.write(kIntc + INTMSK, 0x0);
    b.board.write32(0x0c000100, 0x12345678);
    // The core restarting the boot ROM: its reset vector's branch target.
    std::uint32_t branch;
    std::memcpy(&branch, b.board.bootRom().data(), 4);
    b.board.cpu().addBreakpoint(8 + ((branch & 0xffffff) << 2));
    b.board.setIdle(true);
    RunResult r = b.board.runFor(seconds(2));
    ASSERT_EQ(r.reason, RunResult::Reason::Breakpoint);
    EXPECT_GE(r.time, kResetTimeout);
    EXPECT_LT(r.time, kResetTimeout + microseconds(1));
    EXPECT_TRUE(b.board.log().contains("watchdog reset #1 at 1320.96"));
    EXPECT_EQ(b.read(kIntc + INTMSK), 0x07ffffffu) << "the blocks are back at reset";
    EXPECT_EQ(b.read(kWatchdog + WTCNT), 0x8000u) << "and the watchdog runs again";
    EXPECT_EQ(b.board.read32(0x0c000100), 0x12345678u) << "RAM keeps its content";
}

TEST(Watchdog, OffItNeverResets) {
    BareBoard b(true);
    b.write(kWatchdog + WTCON, 0);
    b.pass(seconds(3));
    EXPECT_FALSE(b.board.log().contains("watchdog reset"));
    EXPECT_EQ(b.read(kWatchdog + WTCNT), 0x8000u);
}

TEST(Watchdog, DivisionFactorsAndPrescaler) {
    // Counts in 1 ms at 51.2 MHz, for prescaler 0 (51.2 MHz / factor).
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 3200}, {1, 1600}, {2, 800}, {3, 400}};
    for (auto [code, counts] : cases) {
        BareBoard b;
        b.write(kWatchdog + WTCNT, 0xffff);
        b.write(kWatchdog + WTCON, 0x20 | code << 3);
        b.pass(milliseconds(1));
        EXPECT_EQ(0xffff - b.read(kWatchdog + WTCNT), counts) << code;
    }
    BareBoard b;
    b.write(kWatchdog + WTCNT, 0xffff);
    b.write(kWatchdog + WTCON, 0x0320);  // prescaler 3: a quarter of the speed
    b.pass(milliseconds(1));
    EXPECT_EQ(0xffff - b.read(kWatchdog + WTCNT), 800u);
}

TEST(Watchdog, InterruptModeReloadsFromWtdat) {
    BareBoard b;
    b.write(kWatchdog + WTDAT, 100);
    b.write(kWatchdog + WTCNT, 50);
    b.write(kWatchdog + WTCON, 0x24);  // timer and interrupt on, no reset; 16 cycles a count
    b.pass(cyclesToTime(50 * 16, 51'200'000) - 1);
    EXPECT_FALSE(b.read(kIntc + INTPND) & (1u << 15));
    b.pass(1);
    EXPECT_TRUE(b.read(kIntc + INTPND) & (1u << 15));
    EXPECT_EQ(b.read(kWatchdog + WTCNT), 100u);
    b.write(kIntc + I_ISPC, 1u << 15);
    b.pass(cyclesToTime(100 * 16, 51'200'000));
    EXPECT_TRUE(b.read(kIntc + INTPND) & (1u << 15));
    EXPECT_FALSE(b.board.log().contains("watchdog reset"));
}

}  // namespace
}  // namespace emu
