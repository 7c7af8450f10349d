// The product on our core against the product on Unicorn: two boards load
// the product ELF and the test album and start from reset, one run by our
// core with its flat timing (four cycles an instruction), one by Unicorn
// (unicorn_board_core.h).  The host finger answers the calibration on each
// and the main menu is left as a person leaves it (harness/album/main_menu.h);
// at each checkpoint, from main's entry to the end of the first photo's
// effect, and every quarter of a virtual second between them, both must
// have run the same instructions to the same virtual time and hold the same
// registers of every mode, RAM and console text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "board/album_files.h"
#include "board/s3cev40.h"
#include "harness/album/auto_calibrator.h"
#include "harness/album/main_menu.h"
#include "harness/input_schedule.h"
#include "unicorn_board_core.h"

namespace emu {
namespace {

using board::kRamBase;
using board::kRamSize;

constexpr CpuMode kModes[] = {CpuMode::User,  CpuMode::Fiq,       CpuMode::Irq,   CpuMode::Supervisor,
                              CpuMode::Abort, CpuMode::Undefined, CpuMode::System};

// What the two cores are compared by, besides RAM.
struct CoreState {
    std::uint32_t cpsr = 0;
    std::uint32_t regs[7][16] = {};  // r0-r15 as each mode sees them
    std::uint32_t spsr[7] = {};
};

// BoardCpu or UnicornBoardCore.
template <typename Core>
CoreState stateOf(Core& core) {
    CoreState s;
    s.cpsr = core.cpsr();
    for (int m = 0; m < 7; ++m) {
        for (int r = 0; r < 16; ++r) s.regs[m][r] = core.bankedReg(kModes[m], r);
        s.spsr[m] = core.bankedSpsr(kModes[m]);
    }
    return s;
}

// One side of the comparison: a board with the product and the album, from
// reset, the host's finger on its touchscreen.
class Side {
public:
    Side() {
        board.log().setSink(nullptr);
        board.loadProgram(ALBUM_DEFAULT_FIRMWARE);
        placeAlbumFiles(board, ALBUM_DEFAULT_ALBUM);
        board.reset();
    }
    virtual ~Side() = default;

    // Runs until the instruction at `at` (a breakpoint) is next, or the
    // time `until`.
    RunResult runTo(std::uint32_t at, VirtualTime until) {
        RunResult r;
        do r = runUntil(until);
        while (r.reason == RunResult::Reason::Breakpoint && r.address != at);
        return r;
    }
    virtual void addBreakpoint(std::uint32_t address) = 0;
    virtual void removeBreakpoint(std::uint32_t address) = 0;
    virtual CoreState core() = 0;

    S3cev40 board;
    AutoCalibrator finger{board};
    InputSchedule inputs{board};

protected:
    virtual RunResult runUntil(VirtualTime end) = 0;
};

class Ours : public Side {
public:
    Ours() { board.cpu().setFlatTiming(true); }

    CoreState core() override { return stateOf(board.cpu()); }

    void addBreakpoint(std::uint32_t address) override { board.cpu().addBreakpoint(address); }
    void removeBreakpoint(std::uint32_t address) override { board.cpu().removeBreakpoint(address); }

protected:
    RunResult runUntil(VirtualTime end) override { return board.runUntil(end); }
};

class Reference : public Side {
public:
    CoreState core() override { return stateOf(unicorn_); }

    void addBreakpoint(std::uint32_t address) override { unicorn_.addBreakpoint(address); }
    void removeBreakpoint(std::uint32_t address) override { unicorn_.removeBreakpoint(address); }

protected:
    RunResult runUntil(VirtualTime end) override { return unicorn_.runUntil(end); }

private:
    UnicornBoardCore unicorn_{board};
};

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

// The registers that differ, one line each.
std::string registerDifferences(const CoreState& ours, const CoreState& ref) {
    std::string text;
    if (ours.cpsr != ref.cpsr) text += "cpsr: ours " + hex(ours.cpsr) + ", Unicorn " + hex(ref.cpsr) + "\n";
    for (int m = 0; m < 7; ++m) {
        const std::string mode = "mode " + hex(static_cast<std::uint32_t>(kModes[m])) + " ";
        for (int r = 0; r < 16; ++r)
            if (ours.regs[m][r] != ref.regs[m][r])
                text += mode + "r" + std::to_string(r) + ": ours " + hex(ours.regs[m][r]) + ", Unicorn " +
                        hex(ref.regs[m][r]) + "\n";
        if (ours.spsr[m] != ref.spsr[m])
            text += mode + "spsr: ours " + hex(ours.spsr[m]) + ", Unicorn " + hex(ref.spsr[m]) + "\n";
    }
    return text;
}

std::uint32_t wordAt(const std::uint8_t* bytes, std::uint32_t offset) {
    std::uint32_t word;
    std::memcpy(&word, bytes + offset, 4);
    return word;
}

// The RAM words that differ: how many, and the first few.
std::string ramDifferences(S3cev40& ours, S3cev40& ref) {
    const std::uint8_t* a = ours.ram(kRamBase, kRamSize);
    const std::uint8_t* b = ref.ram(kRamBase, kRamSize);
    if (std::memcmp(a, b, kRamSize) == 0) return {};
    std::uint32_t count = 0;
    std::string first;
    for (std::uint32_t i = 0; i < kRamSize; i += 4) {
        const std::uint32_t x = wordAt(a, i), y = wordAt(b, i);
        if (x == y) continue;
        if (++count > 8) continue;
        first += "\n  " + hex(kRamBase + i) + " (" + ours.describe(kRamBase + i) + "): ours " + hex(x) + ", Unicorn " +
                 hex(y);
    }
    return std::to_string(count) + " words differ" + first;
}

void expectSame(Side& ours, Side& ref, const std::string& checkpoint) {
    SCOPED_TRACE(checkpoint);
    EXPECT_EQ(ours.board.timing().instructions(), ref.board.timing().instructions());
    EXPECT_EQ(ours.board.timing().now(), ref.board.timing().now());
    EXPECT_EQ(registerDifferences(ours.core(), ref.core()), "");
    EXPECT_EQ(ramDifferences(ours.board, ref.board), "");
    EXPECT_EQ(ours.board.uart0().transmitted(), ref.board.uart0().transmitted());
}

// The boards are compared at each checkpoint and, on the way to it, every
// kStep of virtual time, so that a difference is found within a few million
// instructions of where it began.
constexpr VirtualTime kStep = milliseconds(250);

TEST(ProductOnUnicorn, StartUpAndTheFirstEffectRunAlikeOnBothCores) {
    Ours ours;
    Reference ref;
    struct Checkpoint {
        const char* symbol;
        VirtualTime limit;
    };
    // main's entry, the calibration done, start-up over (the main menu),
    // the first photo about to come and its effect over (the self-check).
    for (const Checkpoint& c : {Checkpoint{"main", milliseconds(1)}, Checkpoint{"loadAlbum", seconds(10)},
                                Checkpoint{"menuPrincipal", seconds(2)}, Checkpoint{"photoSlider", seconds(3)},
                                Checkpoint{"test", seconds(5)}}) {
        const std::uint32_t at = ours.board.program().symbol(c.symbol).address;
        const VirtualTime end = ours.board.timing().now() + c.limit;
        ours.addBreakpoint(at);
        ref.addBreakpoint(at);
        for (bool reached = false; !reached;) {
            const VirtualTime until = std::min(end, ours.board.timing().now() + kStep);
            const RunResult r = ours.runTo(at, until);
            const RunResult u = ref.runTo(at, until);
            ASSERT_NE(u.reason, RunResult::Reason::Halted) << u.message;
            reached = r.reason == RunResult::Reason::Breakpoint;
            expectSame(ours, ref,
                       reached ? c.symbol
                               : "on the way to " + std::string(c.symbol) + ", at " +
                                     std::to_string(toMilliseconds(r.time)) + " ms");
            if (::testing::Test::HasFailure()) return;
            ASSERT_TRUE(reached || r.time < end) << c.symbol << " not reached";
        }
        ours.removeBreakpoint(at);
        ref.removeBreakpoint(at);
        if (std::string(c.symbol) == "menuPrincipal")
            for (Side* side : {static_cast<Side*>(&ours), static_cast<Side*>(&ref)})
                side->inputs.pressButton(side->board.timing().now() + kMainMenuPressDelay, Button::Left,
                                         kMainMenuPressHold);
    }
    EXPECT_EQ(ref.board.restarts(), 0u);
}

}  // namespace
}  // namespace emu
