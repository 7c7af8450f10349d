// Fast-forwarding of busy-wait countdown loops: which blocks qualify, and
// that a run with it ends in exactly the state of a run without it.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/countdown_loop.h"
#include "harness/firmware.h"

namespace emu {
namespace {

constexpr std::uint32_t kAt = 0x0c1003bc;
// The delay loop as the firmware's compiler emits it (volatile counter at
// [fp, #-16]): ldr, sub, str, ldr, cmp, bne back.
const std::vector<std::uint32_t> kDelayLoop = {0xe51b3010, 0xe2433001, 0xe50b3010, 0xe51b3010, 0xe3530000, 0x1afffff9};

TEST(CountdownLoop, TheFirmwaresDelayLoopAndItsSubsFormQualify) {
    auto loop = recogniseCountdownLoop(kAt, kDelayLoop);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->base, 11);
    EXPECT_EQ(loop->offset, -16);
    EXPECT_EQ(loop->length, 6u);
    // ldr r2, [sp, #4]; subs r2, r2, #1; str r2, [sp, #4]; bne back.
    auto subs =
        recogniseCountdownLoop(0x1000, std::vector<std::uint32_t>{0xe59d2004, 0xe2522001, 0xe58d2004, 0x1afffffb});
    ASSERT_TRUE(subs);
    EXPECT_EQ(subs->base, 13);
    EXPECT_EQ(subs->offset, 4);
}

TEST(CountdownLoop, OtherBlocksDoNot) {
    struct Case {
        const char* what;
        std::size_t index;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"branch elsewhere", 5, 0x1afffff8},
        {"beq instead of bne", 5, 0x0afffff9},
        {"decrement by two", 1, 0xe2433002},
        {"store to another word", 2, 0xe50b3014},
        {"load of another word", 3, 0xe51b3014},
        {"test against 1", 4, 0xe3530001},
        {"test a register from before the loop", 4, 0xe3520000},
        {"decrement of a register from before the loop", 1, 0xe2423001},
        {"a conditional store", 2, 0x150b3010},
        {"the base register overwritten", 3, 0xe51bb010},
        {"a store with writeback", 2, 0xe52b3010},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = kDelayLoop;
        words[c.index] = c.word;
        EXPECT_FALSE(recogniseCountdownLoop(kAt, words)) << c.what;
    }
    std::vector<std::uint32_t> noStore = {0xe51b3010, 0xe2433001, 0xe3530000, 0x1afffffc};
    EXPECT_FALSE(recogniseCountdownLoop(kAt, noStore)) << "the decrement is never stored";
}

TEST(CountdownLoop, SkippingLeavesTheBoardExactlyAsRunningDoes) {
    Firmware fast, slow;
    slow.board().cpu().setLoopSkipping(false);
    for (Firmware* fw : {&fast, &slow}) fw->run(milliseconds(1500));
    EXPECT_GT(fast.board().cpu().skippedIterations(), 100000u);
    EXPECT_EQ(slow.board().cpu().skippedIterations(), 0u);
    EXPECT_EQ(fast.board().timing().instructions(), slow.board().timing().instructions());
    EXPECT_EQ(fast.now(), slow.now());
    for (int r = 0; r < 16; ++r) EXPECT_EQ(fast.board().cpu().reg(r), slow.board().cpu().reg(r)) << "r" << r;
    EXPECT_EQ(fast.board().cpu().cpsr(), slow.board().cpu().cpsr());
    EXPECT_EQ(fast.readBytes(board::kRamBase, board::kRamSize), slow.readBytes(board::kRamBase, board::kRamSize));
    const auto& a = fast.board().segs().history();
    const auto& b = slow.board().segs().history();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].latch, b[i].latch);
    }
}

}  // namespace
}  // namespace emu
