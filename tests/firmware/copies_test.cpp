// The copies into, within and out of the framebuffer over ZDMA0, checked
// byte for byte against the same copies done on the host.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "album_layout.h"
#include "harness/firmware.h"
#include "soc/memory_controller.h"

namespace emu {
namespace {

using namespace album;

constexpr std::uint32_t kAscending = 5, kDescending = 10;

class Copies : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fw_ = std::make_unique<Firmware>(); }
    static void TearDownTestSuite() { fw_.reset(); }

    // A screen of one pattern and a photo (in scratch RAM) of another.
    Copies() {
        screen.resize(kScreenBytes);
        photo.resize(kScreenBytes);
        for (std::uint32_t k = 0; k < kScreenBytes; ++k) {
            screen[k] = static_cast<std::uint8_t>(k % 251);
            photo[k] = static_cast<std::uint8_t>(~(k * 3 % 253));
        }
        fw.writeBytes(lcd, screen);
        fw.writeBytes(photoAt, photo);
    }

    CallResult call(const char* f, const std::vector<Arg>& args) {
        CallResult r = fw.call(f, args);
        EXPECT_TRUE(r.returned) << f;
        return r;
    }
    Image lcdNow() { return fw.readBytes(lcd, kScreenBytes); }
    // What the screen should hold after copying photo byte (b, y) in place.
    void expectCopied(int b, int y) { screen[y * kCols + b] = photo[y * kCols + b]; }

    Firmware& fw = *fw_;
    const std::uint32_t lcd = fw.address("lcd_buffer");
    const std::uint32_t photoAt = kScratch;
    Image screen, photo;

private:
    static std::unique_ptr<Firmware> fw_;
};
std::unique_ptr<Firmware> Copies::fw_;

TEST_F(Copies, TransferSizesZeroAndOne) {
    call("zDMA_transfer", {photoAt, lcd, 0, kAscending});
    EXPECT_EQ(lcdNow(), screen);
    call("zDMA_transfer", {photoAt + 7, lcd + 7, 1, kAscending});
    expectCopied(7, 0);
    EXPECT_EQ(lcdNow(), screen);
}

TEST_F(Copies, OverlappingTransfersMoveWithoutSmearing) {
    // Descending: the 100 bytes ending at src move one address higher.
    const std::uint32_t src = lcd + 5000;
    call("zDMA_transfer", {src, src + 1, 100, kDescending});
    for (int k = 0; k < 100; ++k) screen[5001 - k] = static_cast<std::uint8_t>((5000 - k) % 251);
    EXPECT_EQ(lcdNow(), screen);
    // Ascending: the 100 bytes starting at src + 1 move one address lower.
    call("zDMA_transfer", {lcd + 20001, lcd + 20000, 100, kAscending});
    for (int k = 0; k < 100; ++k) screen[20000 + k] = static_cast<std::uint8_t>((20001 + k) % 251);
    EXPECT_EQ(lcdNow(), screen);
}

TEST_F(Copies, WholePhotoWaitsForTheTransfer) {
    CallResult r = call("lcd_putPhoto", {photoAt});
    EXPECT_EQ(lcdNow(), photo);
    // 38400 byte units at 4 MCLK cycles each, MCLK at its reset 51.2 MHz.
    EXPECT_GE(r.duration, microseconds(3000));
}

// Every field of ZDMA0 after a copy, as the channel reads back at its end:
// byte units (the word units of the clear), the address steps, the
// destination's option bits 10, the request mode 0x24 with no interrupt,
// the count (the enable bit cleared at terminal count); no interrupt
// request, and ZDMA1 untouched.
TEST_F(Copies, EachCopyProgramsEveryFieldOfZdma0) {
    constexpr std::uint32_t kZdma0 = 0x01e80000, kZdma1 = 0x01e80020;
    constexpr std::uint32_t kIsrc = 0x4, kIdes = 0x8, kIcnt = 0xc, kIntpnd = 0x01e00004, kZdma0Source = 1u << 19;
    auto reg = [&](std::uint32_t address) { return fw.board().bus().read(address, 4); };
    struct Case {
        const char* copy;
        std::vector<Arg> args;
        std::uint32_t src, dst, count;  // the expected ZDISRC0, ZDIDES0, ZDICNT0
    };
    const Case cases[] = {
        {"zDMA_transfer", {photoAt, lcd, 1000, kAscending}, 0x10000000 | photoAt, 0x90000000 | lcd, 0x24000000 | 1000},
        {"zDMA_transfer",
         {lcd + 999, lcd + 1999, 1000, kDescending},
         0x20000000 | (lcd + 999),
         0xa0000000 | (lcd + 1999),
         0x24000000 | 1000},
        {"lcd_clearDMA", {}, 0, 0x90000000 | lcd, 0x24009600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        call(c.copy, c.args);
        if (c.src != 0) {
            EXPECT_EQ(reg(kZdma0 + kIsrc), c.src);
        } else {
            // Word units from a fixed zero word on the caller's stack.
            EXPECT_EQ(reg(kZdma0 + kIsrc) >> 28, 0xbu);
            const std::uint32_t word = reg(kZdma0 + kIsrc) & 0x0fffffff;
            EXPECT_GE(word, static_cast<std::uint32_t>(MAP_STACKS_FLOOR));
            EXPECT_LT(word, static_cast<std::uint32_t>(MAP_SVC_STACK));
        }
        EXPECT_EQ(reg(kZdma0 + kIdes), c.dst);
        EXPECT_EQ(reg(kZdma0 + kIcnt), c.count);
        EXPECT_EQ(reg(kIntpnd) & kZdma0Source, 0u);
        for (std::uint32_t r : {kIsrc, kIdes, kIcnt}) EXPECT_EQ(reg(kZdma1 + r), 0u) << "ZDMA1 register " << r;
    }
}

// A copy waits by polling ZDCCNT0, which the channel answers from its
// schedule without stopping the core at the transfer's end: each copy ends
// at the same virtual time and after the same instructions whether the core
// runs every poll or skips them, 4 MCLK cycles per unit at the reset's
// 51.2 MHz (78.125 us per 1000 bytes) plus the copy's own code.
TEST_F(Copies, EachCopyEndsWhereTheTransfersScheduleSays) {
    struct Case {
        const char* copy;
        std::vector<Arg> args;
        std::uint64_t cycles;  // MCLK cycles of virtual time
        std::uint64_t instructions;
    };
    const Case cases[] = {
        {"zDMA_transfer", {photoAt + 7, lcd + 7, 1, kAscending}, 211, 37},
        {"zDMA_transfer", {photoAt, lcd, 1000, kAscending}, 4206, 742},
        {"zDMA_transfer", {lcd + 999, lcd + 1999, 1000, kDescending}, 4206, 742},
        {"lcd_clearDMA", {}, 38634, 6812},
        {"lcd_putPhoto", {photoAt}, 153876, 27152},
    };
    for (bool skipping : {true, false}) {
        fw.board().cpu().setLoopSkipping(skipping);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.copy) + (skipping ? ", polls skipped" : ", every poll run"));
            const Timing& timing = fw.board().timing();
            const std::uint64_t cycles = timing.cycles(), instructions = timing.instructions();
            call(c.copy, c.args);
            EXPECT_EQ(timing.cycles() - cycles, c.cycles);
            EXPECT_EQ(timing.instructions() - instructions, c.instructions);
        }
    }
    fw.board().cpu().setLoopSkipping(true);
}

// Copies of every length up to 200 bytes end the poll at every phase of
// its iteration: each ends at the same cycle and instruction whether the
// polls are skipped or run.
TEST_F(Copies, ShortCopiesEndAlikeWhetherTheirPollsAreSkippedOrRun) {
    const Timing& timing = fw.board().timing();
    std::vector<std::uint64_t> spent[2];
    for (bool skipping : {true, false}) {
        fw.board().cpu().setLoopSkipping(skipping);
        for (std::uint32_t size = 1; size <= 200; ++size) {
            const std::uint64_t cycles = timing.cycles(), instructions = timing.instructions();
            call("zDMA_transfer", {photoAt, lcd, size, kAscending});
            spent[skipping].push_back(timing.cycles() - cycles);
            spent[skipping].push_back(timing.instructions() - instructions);
        }
    }
    fw.board().cpu().setLoopSkipping(true);
    EXPECT_EQ(spent[true], spent[false]);
}

// A code hook set in the copies' poll once its iteration is known sees
// every iteration, as in a run without skipping.
TEST_F(Copies, AHookInThePollSeesEveryIteration) {
    // The poll: the two words before its bne back over them.
    const std::uint32_t start = fw.address("zdma0_run");
    std::uint32_t poll = 0;
    for (std::uint32_t at = start; at < start + 0x40 && poll == 0; at += 4)
        if (fw.read32(at) == 0x1afffffc) poll = at - 8;
    ASSERT_NE(poll, 0u);
    int calls[2] = {};
    for (bool skipping : {true, false}) {
        fw.board().cpu().setLoopSkipping(skipping);
        call("zDMA_transfer", {photoAt, lcd, 1000, kAscending});
        const int id = fw.board().cpu().addCodeHook(poll, [&calls, skipping] { ++calls[skipping]; });
        call("zDMA_transfer", {photoAt, lcd, 1000, kAscending});
        fw.board().cpu().removeCodeHook(id);
    }
    fw.board().cpu().setLoopSkipping(true);
    EXPECT_GT(calls[false], 100);
    EXPECT_EQ(calls[true], calls[false]);

    // The same hook set from within a run, at the second of a square's row
    // copies: no call in between tells the core that the hooks changed.
    int inRun[2] = {};
    for (bool skipping : {true, false}) {
        fw.board().cpu().setLoopSkipping(skipping);
        int copies = 0, pollHook = -1;
        const int entry = fw.board().cpu().addCodeHook(fw.address("zDMA_transfer"), [&, skipping] {
            if (++copies == 2) pollHook = fw.board().cpu().addCodeHook(poll, [&inRun, skipping] { ++inRun[skipping]; });
        });
        call("lcd_putSquare", {0, 159, 0, 239, photoAt});
        fw.board().cpu().removeCodeHook(entry);
        fw.board().cpu().removeCodeHook(pollHook);
    }
    fw.board().cpu().setLoopSkipping(true);
    EXPECT_GT(inRun[false], 100);
    EXPECT_EQ(inRun[true], inRun[false]);
}

// What a poll's iteration costs is known from the copies before; under a
// slower SDRAM timing it is measured again, so the copies end alike whether
// their polls are skipped or run.
TEST_F(Copies, APollIsTimedAgainWhenTheMemoryTimingChanges) {
    constexpr std::uint32_t kBankcon6 = MemoryController::kBase + MemoryController::BANKCON0 + 6 * 4;
    Bus& bus = fw.board().bus();
    const std::uint32_t was = bus.read(kBankcon6, 4);
    const Timing& timing = fw.board().timing();
    std::uint64_t cycles[2], instructions[2];
    for (bool skipping : {true, false}) {
        fw.board().cpu().setLoopSkipping(skipping);
        call("zDMA_transfer", {photoAt, lcd, 1000, kAscending});
        bus.write(kBankcon6, (was & ~0xcu) | 0x8u, 4);  // Trcd 4 cycles, not 2
        const std::uint64_t cycles0 = timing.cycles(), instructions0 = timing.instructions();
        call("zDMA_transfer", {photoAt, lcd, 1000, kAscending});
        cycles[skipping] = timing.cycles() - cycles0;
        instructions[skipping] = timing.instructions() - instructions0;
        bus.write(kBankcon6, was, 4);
    }
    fw.board().cpu().setLoopSkipping(true);
    EXPECT_EQ(cycles[true], cycles[false]);
    EXPECT_EQ(instructions[true], instructions[false]);
}

TEST_F(Copies, RowsColumnsSquaresAndBoxes) {
    // A row of one byte, then a row moved to another place.
    call("lcd_putRow", {10, 10, 30, 30, 30, photoAt});
    expectCopied(30, 10);
    call("lcd_putRow", {0, 239, 150, 159, 0, photoAt});
    for (int k = 0; k < 10; ++k) screen[150 + k] = photo[239 * kCols + k];
    EXPECT_EQ(lcdNow(), screen);

    // A column whose top is below its bottom copies nothing.
    call("lcd_putColumn", {3, 3, 100, 99, 100, photoAt});
    EXPECT_EQ(lcdNow(), screen);
    call("lcd_putColumn", {159, 159, 0, 239, 0, photoAt});
    for (int y = 0; y < 240; ++y) expectCopied(159, y);
    call("lcd_putColumn", {0, 5, 200, 202, 10, photoAt});
    for (int k = 0; k < 3; ++k) screen[(200 + k) * kCols] = photo[(10 + k) * kCols + 5];
    EXPECT_EQ(lcdNow(), screen);

    call("lcd_putBox", {40, 60, 50, 70, photoAt});
    for (int b = 40; b <= 60; ++b) expectCopied(b, 50), expectCopied(b, 70);
    for (int y = 50; y <= 70; ++y) expectCopied(40, y), expectCopied(60, y);
    EXPECT_EQ(lcdNow(), screen);
    EXPECT_NE(fw.read8(lcd + 60 * kCols + 50), photo[60 * kCols + 50]);  // the inside stays

    call("lcd_putSquare", {0, 159, 0, 239, photoAt});
    EXPECT_EQ(lcdNow(), photo);
}

TEST_F(Copies, MiniatureSlotsByBitZeroOfThePosition) {
    Image min(kMinBytes);
    std::iota(min.begin(), min.end(), 0);
    fw.writeBytes(kScratch + 0x10000, min);
    for (int pos : {2, 3}) {
        call("lcd_putMiniaturePhoto", {kScratch + 0x10000, pos});
        const int b = pos & 1 ? 80 : 4;
        for (std::uint32_t row = 0; row < kMinRows; ++row)
            for (std::uint32_t k = 0; k < kMinCols; ++k) screen[(75 + row) * kCols + b + k] = min[row * kMinCols + k];
        EXPECT_EQ(lcdNow(), screen) << "pos " << pos;
    }
}

TEST_F(Copies, ClearBackUpAndRestore) {
    call("lcd_backUp", {});
    EXPECT_EQ(fw.symbolBytes("bkUpBuffer"), screen);
    call("lcd_clearDMA", {});
    EXPECT_EQ(lcdNow(), Image(kScreenBytes, 0x00));
    call("lcd_restore", {});
    EXPECT_EQ(lcdNow(), screen);
}

}  // namespace
}  // namespace emu
