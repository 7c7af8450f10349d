// The memory controller: its registers at reset and as the boot ROM sets
// them, and the core's speed following them.
#include <gtest/gtest.h>

#include "bare_board.h"

namespace emu {
namespace {

constexpr std::uint32_t kMemory = MemoryController::kBase;
constexpr std::uint32_t kClock = ClockPower::kBase;

TEST(MemoryController, BootRomSetsTheBanksForTheBoardsFlashAndSdram) {
    BareBoard b;
    b.board.runFor(milliseconds(1));  // the boot ROM runs, then halts
    EXPECT_EQ(b.read(kMemory + MemoryController::BWSCON), 0x01000002u) << "bank 6 16 bits wide, DW0 from the pins";
    EXPECT_EQ(b.read(kMemory + MemoryController::BANKCON0), 0x0400u);
    EXPECT_EQ(b.read(kMemory + MemoryController::BANKCON0 + 4 * 6), 0x18000u);
    EXPECT_EQ(b.read(kMemory + MemoryController::MRSRB6), 0x20u);

    b.board.restart();
    EXPECT_EQ(b.read(kMemory + MemoryController::BWSCON), 0x2u) << "the chip's reset values";
    EXPECT_EQ(b.read(kMemory + MemoryController::BANKCON0), 0x0700u);
    EXPECT_EQ(b.read(kMemory + MemoryController::BANKCON0 + 4 * 6), 0x18008u);
}

// The halt loop is one branch in the boot ROM: 2 S + 1 N word fetches from
// the 16-bit flash of bank 0, each two transfers of Tacs + Tcos + Tacc +
// Toch cycles.
TEST(MemoryController, TheFlashsAccessTimeSetsTheCoresSpeed) {
    struct Case {
        std::uint32_t bankcon0;
        std::uint32_t cyclesPerBranch;
    };
    const Case cases[] = {{0x0400, 3 * 2 * 6}, {0x0700, 3 * 2 * 14}, {0x0000, 3 * 2 * 1}, {0x2100, 3 * 2 * (1 + 2)}};
    for (const Case& c : cases) {
        BareBoard b;
        b.write(kClock + ClockPower::PLLCON, 0x38021);  // 64 MHz
        b.board.runFor(milliseconds(1));
        b.write(kMemory + MemoryController::BANKCON0, c.bankcon0);
        const std::uint64_t before = b.board.timing().instructions();
        b.board.runFor(milliseconds(1));
        EXPECT_NEAR(static_cast<double>(b.board.timing().instructions() - before), 64'000.0 / c.cyclesPerBranch, 2.0)
            << std::hex << c.bankcon0;
    }
}

}  // namespace
}  // namespace emu
