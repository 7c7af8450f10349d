// The watchdog: on from reset, counting at MCLK / (prescaler + 1) / factor,
// and resetting the board when its count runs out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
    // The reset vector's branch runs from the flash at its reset timing
    // (16 bits wide, 14 cycles of access time): 3 fetches of 28 cycles,
    // 1.64 us at 51.2 MHz.
    EXPECT_LT(r.time, kResetTimeout + microseconds(2));
    EXPECT_TRUE(b.board.log().contains("watchdog reset #1 at 1320.96"));
    EXPECT_EQ(b.read(kIntc + INTMSK), 0x07ffffffu) << "the blocks are back at reset";
    EXPECT_EQ(b.read(kWatchdog + WTCNT), 0x8000u) << "and the watchdog runs again";
    EXPECT_EQ(b.board.read32(0x0c000100), 0x12345678u) << "RAM keeps its content";
}

// Every register of every block of the chip, as peek() sees it.
std::vector<std::uint32_t> chipRegisters(const S3cev40& board) {
    std::vector<std::uint32_t> words;
    for (const S3cev40::Block& block : board.blocks())
        if (block.chip)
            for (std::uint32_t offset = 0; offset < block.size; offset += 4) words.push_back(block.model->peek(offset));
    return words;
}

TEST(Watchdog, ItsResetPutsEveryBlockBackLcdZdmaAndAdcIncluded) {
    const std::vector<std::uint32_t> atReset = chipRegisters(BareBoard(true).board);
    BareBoard b(true);
    // Blocks busy in every way: display on, a long copy running, the
    // converter awake, a timer counting, ports and the UART set up.
    b.write(LcdController::kBase + LcdController::LCDSADDR1, 2u << 27 | 0x0c100000 >> 1);
    b.write(LcdController::kBase + LcdController::LCDSADDR3, 80);
    b.write(LcdController::kBase + LcdController::LCDCON2, 0x13cef);
    b.write(LcdController::kBase + LcdController::LCDCON1, 0x1c021);
    b.write(Zdma::kBase + Zdma::ZDISRC, 1u << 28 | 0x0c000000);
    b.write(Zdma::kBase + Zdma::ZDIDES, 2u << 30 | 1u << 28 | 0x0c200000);
    b.write(Zdma::kBase + Zdma::ZDICNT, 0x24100000 | 0xfffff);
    b.write(Zdma::kBase + Zdma::ZDCON, 1);
    b.write(Adc::kBase + Adc::ADCPSR, 0x20);
    b.write(Adc::kBase + Adc::ADCCON, 1u << 2);
    b.write(PwmTimers::kBase + PwmTimers::TCNTB0, 0x1000);
    b.write(PwmTimers::kBase + PwmTimers::TCON, 0xb);
    b.write(Gpio::kBase + Gpio::PCOND, 0xaaaa);
    b.write(Uart::kBase0 + Uart::ULCON, 0x3);
    b.board.segs().write(0, 0x12, 1);
    ASSERT_NE(chipRegisters(b.board), atReset);

    std::uint32_t branch;
    std::memcpy(&branch, b.board.bootRom().data(), 4);
    b.board.cpu().addBreakpoint(8 + ((branch & 0xffffff) << 2));
    b.board.setIdle(true);
    ASSERT_EQ(b.board.runFor(seconds(2)).reason, RunResult::Reason::Breakpoint);
    EXPECT_EQ(chipRegisters(b.board), atReset);
    EXPECT_FALSE(b.board.lcd().displayOn());
    EXPECT_EQ(b.board.zdma().status(0), Zdma::Status::Ready);
    EXPECT_TRUE(b.board.adc().asleep());
    EXPECT_EQ(b.board.segs().latch(), 0x12) << "the board's latch is not the chip's: it keeps its digit";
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
