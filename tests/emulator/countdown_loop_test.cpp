// Fast-forwarding of busy-wait loops (countdowns in RAM, polls of a device
// register or of memory): which blocks qualify, and that a run with it ends in exactly
// the state of a run without it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpu/board_cpu.h"
#include "cpu/fast_forward/changing_loop.h"
#include "cpu/fast_forward/countdown_loop.h"
#include "cpu/fast_forward/memory_poll_loop.h"
#include "cpu/fast_forward/poll_loop.h"
#include "cpu/fast_forward/thumb_loop.h"
#include "harness/album/auto_calibrator.h"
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

// The wait for the end of a DMA transfer as the firmware's compiler emits
// it: ldr r3, [r2, #24]; tst r3, r1; bne back.
const std::vector<std::uint32_t> kDmaWait = {0xe5923018, 0xe1130001, 0x1afffffc};

TEST(PollLoop, TheFirmwaresDmaWaitAndAnImmediateMaskQualify) {
    auto loop = recognisePollLoop(kAt, kDmaWait);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->base, 2);
    EXPECT_EQ(loop->offset, 24);
    EXPECT_EQ(loop->maskRegister, 1);
    // ldr r0, [r4, #-8]; tst r0, #0x40; bne back.
    auto immediate = recognisePollLoop(kAt, std::vector<std::uint32_t>{0xe5140008, 0xe3100040, 0x1afffffc});
    ASSERT_TRUE(immediate);
    EXPECT_EQ(immediate->offset, -8);
    EXPECT_FALSE(immediate->maskRegister);
    EXPECT_EQ(immediate->mask, 0x40u);
}

TEST(PollLoop, OtherBlocksDoNot) {
    struct Case {
        const char* what;
        std::size_t index;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"branch elsewhere", 2, 0x1afffffb},         {"beq: waits for the bits to be set", 2, 0x0afffffc},
        {"test of another register", 1, 0xe1120001}, {"mask in the loaded register", 1, 0xe1130003},
        {"a load with writeback", 0, 0xe5b23018},    {"a byte load", 0, 0xe5d23018},
        {"a load into the base", 0, 0xe5922018},     {"a conditional load", 0, 0x15923018},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = kDmaWait;
        words[c.index] = c.word;
        EXPECT_FALSE(recognisePollLoop(kAt, words)) << c.what;
    }
    EXPECT_FALSE(recognisePollLoop(kAt, std::vector<std::uint32_t>{0xe5923018, 0xe1130001, 0xe1a00000, 0x1afffffb}))
        << "a longer body";
}

// The main menu's wait for a touch or a button as the firmware's compiler
// emits it: ldrb r3, [r4]; cmp r3, #0; bne touched; ldrb r3, [r5];
// cmp r3, #0; beq back.
constexpr std::uint32_t kMenuAt = 0x0c105360;
const std::vector<std::uint32_t> kMenuWait = {0xe5d43000, 0xe3530000, 0x1afffff4, 0xe5d53000, 0xe3530000, 0x0afffff9};

TEST(MemoryPollLoop, TheMenusWaitTheDmaWaitAndAHaltQualify) {
    auto menu = recogniseMemoryPollLoop(kMenuAt, kMenuWait);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->loads.size(), 2u);
    EXPECT_EQ(menu->loads[0].base, 4);
    EXPECT_EQ(menu->loads[1].base, 5);
    EXPECT_EQ(menu->loads[1].offset, 0);
    EXPECT_TRUE(recogniseMemoryPollLoop(kAt, kDmaWait)) << "the DMA wait, on memory";
    // ldrh r3, [pc, #-8] (the loop's own first word); tst r3, #1; beq back.
    auto literal = recogniseMemoryPollLoop(0x1000, std::vector<std::uint32_t>{0xe15f30b8, 0xe3130001, 0x0afffffc});
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->loads[0].base, 15);
    EXPECT_EQ(literal->loads[0].offset, 0x1000);
    EXPECT_TRUE(recogniseMemoryPollLoop(0x1000, std::vector<std::uint32_t>{0xeafffffe})) << "b .";
}

TEST(MemoryPollLoop, OtherBlocksDoNot) {
    struct Case {
        const char* what;
        std::size_t index;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"a store", 3, 0xe5c53000},
        {"a load with writeback", 3, 0xe5f53001},
        {"a load into its base", 3, 0xe5d55000},
        {"a conditional load", 3, 0x15d53000},
        {"a call out", 2, 0x1bfffff4},
        {"a register carried from the last iteration", 0, 0xe2833001},
        {"flags carried from the last iteration", 1, 0xe1a02003},
        {"a multiply", 4, 0xe0020393},
        {"a status transfer", 4, 0xe121f003},
        {"PC written", 4, 0xe1a0f003},
        {"a block transfer", 3, 0xe8950008},
        {"a branch back elsewhere", 5, 0x0afffff8},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = kMenuWait;
        words[c.index] = c.word;
        EXPECT_FALSE(recogniseMemoryPollLoop(kMenuAt, words)) << c.what;
    }
}

// Thumb loops: a countdown on [r7, #4] (ldr r3, [r7, #4]; subs r3, #1;
// str r3, [r7, #4]; ldr r3, [r7, #4]; cmp r3, #0; bne), the DMA wait
// (ldr r3, [r2, #24]; tst r3, r1; bne) and a wait on a byte (ldrb r3, [r4];
// cmp r3, #0; beq).
// A copy of words (ldr r5, [r1], #4; str r5, [r2], #4; subs r6, r6, #1;
// bne back): r6 moves by one every time round.
const std::vector<std::uint32_t> kCopyLoop = {0xe4915004, 0xe4825004, 0xe2566001, 0x1afffffb};

TEST(ChangingLoop, ALoopThatMovesARegisterEveryTimeRoundQualifies) {
    EXPECT_TRUE(changesEveryIteration(kCopyLoop));
    // add r1, r1, r2; add r2, r2, #1; eor r3, r3, r1; subs r4, r4, #1; bne.
    EXPECT_TRUE(
        changesEveryIteration(std::vector<std::uint32_t>{0xe0811002, 0xe2822001, 0xe0233001, 0xe2544001, 0x1afffffa}));
    // tst r4, #1; beq +1; eor r2, r2, r1; subs r4, r4, #1; bne: the forward
    // branch lands before the step.
    EXPECT_TRUE(
        changesEveryIteration(std::vector<std::uint32_t>{0xe3140001, 0x0a000000, 0xe0222001, 0xe2544001, 0x1afffffa}));
    // subs r6, r6, #4 before an inner loop (ldr r5, [r1], #4; subs r3, r3, #1;
    // bne the ldr) and b back.
    EXPECT_TRUE(
        changesEveryIteration(std::vector<std::uint32_t>{0xe2566004, 0xe4915004, 0xe2533001, 0x1afffffc, 0xeafffffa}));
    // The album's check of the screen against a copy, column by column:
    // cmp lr, r3; beq out (past the loop's end, before the step); ldrb r1,
    // [ip, r3]; ldrb r2, [r0, r3]; cmp r1, r2; add r3, r3, #160; beq back.
    EXPECT_TRUE(changesEveryIteration(std::vector<std::uint32_t>{0xe15e0003, 0x0a000007, 0xe7dc1003, 0xe7d02003,
                                                                 0xe1510002, 0xe28330a0, 0x0afffff8}));
    // The Thumb form read as ARM: ldr r5, [r0, #0]; adds r6, #4 (as adds
    // r6, r6, #4); bne.
    auto thumb = armEquivalentLoop(std::vector<std::uint16_t>{0x6805, 0x3604, 0xd1fc});
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(changesEveryIteration(*thumb));
}

TEST(ChangingLoop, OtherLoopsDoNot) {
    struct Case {
        const char* what;
        std::size_t index;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"a step of 0", 2, 0xe2566000},
        {"a conditional step", 2, 0x12566001},
        {"a step from another register", 2, 0xe2576001},
        {"a step by a register", 2, 0xe0566007},
        {"the stepped register also loaded", 0, 0xe4916004},
        {"the stepped register a base written back", 1, 0xe4865004},
        {"a call", 1, 0xeb000010},
        {"an MSR", 1, 0xe129f000},
        {"a write of PC", 1, 0xe1a0f005},
        {"an SWI", 1, 0xef000000},
        {"an LDM of the user bank", 1, 0xe8d20030},
        {"a coprocessor instruction", 1, 0xee000010},
        {"a branch before the step back out of the loop", 1, 0x1afffffc},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = kCopyLoop;
        words[c.index] = c.word;
        EXPECT_FALSE(changesEveryIteration(words)) << c.what;
    }
    // tst r4, #1; beq +1 (past the step); subs r6, r6, #1; nop; bne.
    EXPECT_FALSE(
        changesEveryIteration(std::vector<std::uint32_t>{0xe3140001, 0x0a000000, 0xe2566001, 0xe1a00000, 0x1afffffa}))
        << "a step that a branch jumps over";
    // subs r6, r6, #1; bne the subs (an inner loop); subs r4, r4, #1; bne.
    EXPECT_FALSE(changesEveryIteration(std::vector<std::uint32_t>{0xe2566001, 0x1afffffd, 0xe1a00000, 0x1afffffb}))
        << "a step inside an inner loop";
    EXPECT_FALSE(changesEveryIteration(std::vector<std::uint32_t>{0xeafffffe})) << "b .";
}

// The album's conversion of a bitmap row (ldrb r3, [r2], #1; mvn r3, r3;
// cmp lr, r2; strb r3, [ip, #1]!; bne back): r2 and ip move by one every
// time round, by their writeback alone.
const std::vector<std::uint32_t> kByteCopyLoop = {0xe4d23001, 0xe1e03003, 0xe15e0002, 0xe5ec3001, 0x1afffffa};

TEST(ChangingLoop, ABaseWrittenBackEveryTimeRoundQualifies) {
    EXPECT_TRUE(stepsABaseEveryIteration(kByteCopyLoop));
    EXPECT_FALSE(changesEveryIteration(kByteCopyLoop)) << "no ADD or SUB steps it";
    // ldm r1!, {r3-r6}; stmia r2!, {r3-r6}; cmp r1, r7; bne.
    EXPECT_TRUE(stepsABaseEveryIteration(std::vector<std::uint32_t>{0xe8b10078, 0xe8a20078, 0xe1510007, 0x1afffffb}));

    // The same copy with the store's writeback taken away (strb r3, [ip]),
    // so that the load's base alone may step it.
    std::vector<std::uint32_t> oneBase = kByteCopyLoop;
    oneBase[3] = 0xe5cc3000;
    ASSERT_TRUE(stepsABaseEveryIteration(oneBase));
    struct Case {
        const char* what;
        std::size_t index;
        std::uint32_t word;
    };
    const Case cases[] = {
        {"a writeback of 0", 0, 0xe4d23000},
        {"a conditional transfer", 0, 0x14d23001},
        {"a base loaded too (ldr r2, [r2], #4)", 0, 0xe4922004},
        {"a base moved by a register", 0, 0xe6923004},
        {"a base in the list it loads (ldm r1!, {r1, r3})", 0, 0xe8b1000a},
        {"a base written by another instruction (add r2, r2, r3)", 1, 0xe0822003},
        {"a call", 1, 0xeb000010},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = oneBase;
        words[c.index] = c.word;
        EXPECT_FALSE(stepsABaseEveryIteration(words)) << c.what;
    }
}

const std::vector<std::uint16_t> kThumbCountdown = {0x687b, 0x3b01, 0x607b, 0x687b, 0x2b00, 0xd1f9};
const std::vector<std::uint16_t> kThumbDmaWait = {0x6993, 0x420b, 0xd1fc};
const std::vector<std::uint16_t> kThumbByteWait = {0x7823, 0x2b00, 0xd0fc};

TEST(ThumbLoop, ReadsAsTheArmInstructionsItStandsFor) {
    auto countdown = armEquivalentLoop(kThumbCountdown);
    ASSERT_TRUE(countdown);
    auto loop = recogniseCountdownLoop(kAt, *countdown);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->base, 7);
    EXPECT_EQ(loop->offset, 4);
    auto dma = armEquivalentLoop(kThumbDmaWait);
    ASSERT_TRUE(dma);
    EXPECT_EQ(*dma, kDmaWait);
    auto wait = armEquivalentLoop(kThumbByteWait);
    ASSERT_TRUE(wait);
    EXPECT_TRUE(recogniseMemoryPollLoop(kAt, *wait));
    EXPECT_FALSE(recogniseCountdownLoop(kAt, *wait));
    EXPECT_TRUE(armEquivalentLoop(std::vector<std::uint16_t>{0xe7fe})) << "b .";
    EXPECT_FALSE(armEquivalentLoop(std::vector<std::uint16_t>{0x7823, 0xb401, 0xd0fc})) << "a push";
    EXPECT_FALSE(armEquivalentLoop(std::vector<std::uint16_t>{0x7823, 0x2b00, 0xd0fd})) << "a branch elsewhere";
    EXPECT_FALSE(armEquivalentLoop(std::vector<std::uint16_t>{0x4b01, 0x2b00, 0xd0fc})) << "a load from PC";
}

// The core alone on a program in RAM, in 400 slices of 50 us; `between`
// runs before each slice.
struct BareCore {
    static constexpr std::uint32_t kRam = 0x0c000000;

    template <typename Word>
    BareCore(bool skipping, const std::vector<Word>& code, std::uint32_t state,
             const std::function<void(int slice, BareCore&)>& between = {})
        : bus(log, [] { return std::string("test"); }), core(timing, bus, log) {
        log.setSink(nullptr);
        core.mapMemory(kRam, ram, true);
        core.setLoopSkipping(skipping);
        std::memcpy(ram.data(), code.data(), sizeof(Word) * code.size());
        const std::uint32_t counter = 3000;
        std::memcpy(ram.data() + 0x100, &counter, 4);
        core.setCpsr(static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrI | kCpsrF | state);
        core.setReg(7, kRam + 0xfc);
        core.setReg(4, kRam + 0x200);
        core.setReg(13, kRam + 0x8000);
        core.setPc(kRam);
        for (int slice = 0; slice < 400; ++slice) {
            if (between) between(slice, *this);
            timing.setSliceEnd(timing.now() + microseconds(50));
            core.run();
        }
    }
    std::uint32_t word(std::uint32_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, ram.data() + offset, 4);
        return value;
    }

    Log log;
    Timing timing;
    Bus bus;
    BoardCpu core;
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(1u << 16);
};

void expectTheSame(const BareCore& fast, const BareCore& slow) {
    EXPECT_EQ(slow.core.skippedIterations(), 0u);
    EXPECT_EQ(fast.timing.instructions(), slow.timing.instructions());
    EXPECT_EQ(fast.timing.now(), slow.timing.now());
    for (int r = 0; r < 16; ++r) EXPECT_EQ(fast.core.reg(r), slow.core.reg(r)) << "r" << r;
    EXPECT_EQ(fast.core.cpsr(), slow.core.cpsr());
    EXPECT_EQ(fast.ram, slow.ram);
}

// A Thumb countdown that falls into a wait on a byte nothing sets.
TEST(ThumbLoop, IsSkippedWithExactlyTheResultOfRunningIt) {
    std::vector<std::uint16_t> code = kThumbCountdown;
    code.insert(code.end(), kThumbByteWait.begin(), kThumbByteWait.end());
    BareCore fast(true, code, kCpsrT), slow(false, code, kCpsrT);
    EXPECT_GT(fast.core.skippedIterations(), 1000u);
    EXPECT_GT(fast.core.skippedMemoryPolls(), 1000u);
    EXPECT_EQ(fast.word(0x100), 0u) << "the countdown is over";
    expectTheSame(fast, slow);
}

// The verdict on a loop is kept only while its code stays: the countdown,
// rewritten as it runs into a loop down to 1, is no countdown any more
// and runs.
TEST(ThumbLoop, ALoopWhoseCodeChangesIsLookedAtAgain) {
    const auto toOne = [](int slice, BareCore& core) {
        if (slice == 5) core.ram[8] = 0x01;  // cmp r3, #0 -> cmp r3, #1
    };
    BareCore fast(true, kThumbCountdown, kCpsrT, toOne), slow(false, kThumbCountdown, kCpsrT, toOne);
    EXPECT_GT(fast.core.skippedIterations(), 100u);
    EXPECT_EQ(fast.word(0x100), 1u) << "the loop down to 1 is over";
    expectTheSame(fast, slow);
}

// A code hook set inside a loop that was being skipped sees every
// iteration from then on, as it does in a run without skipping.
TEST(ThumbLoop, AHookSetInsideASkippedLoopSeesEveryIteration) {
    int fastCalls = 0, slowCalls = 0;
    auto hookAt = [](int& calls) {
        return [&calls](int slice, BareCore& core) {
            if (slice == 5) core.core.addCodeHook(BareCore::kRam + 2, [&calls] { ++calls; });  // at the subs
        };
    };
    BareCore fast(true, kThumbCountdown, kCpsrT, hookAt(fastCalls)),
        slow(false, kThumbCountdown, kCpsrT, hookAt(slowCalls));
    EXPECT_GT(fast.core.skippedIterations(), 100u);
    EXPECT_GT(slowCalls, 100);
    EXPECT_EQ(fastCalls, slowCalls);
    expectTheSame(fast, slow);
}

// A loop that the fast-forward lets go round untold (it moves r1 every
// time round), rewritten as it runs into a countdown on the word at
// [r7, #4] (ldr r3, [r7, #4]; subs r3, r3, #1; str r3, [r7, #4]; bne back)
// followed by b .: the countdown is seen and skipped.
TEST(ChangingLoop, AQuietLoopRewrittenIntoACountdownIsSkipped) {
    // add r1, r1, #1; add r2, r2, #2; mov r0, r0; b back; b .
    const std::vector<std::uint32_t> quiet = {0xe2811001, 0xe2822002, 0xe1a00000, 0xeafffffb, 0xeafffffe};
    const std::vector<std::uint32_t> countdown = {0xe5973004, 0xe2533001, 0xe5873004, 0x1afffffb};
    const auto rewrite = [&](int slice, BareCore& core) {
        if (slice == 5) std::memcpy(core.ram.data(), countdown.data(), 4 * countdown.size());
    };
    BareCore fast(true, quiet, 0, rewrite), slow(false, quiet, 0, rewrite);
    EXPECT_GT(fast.core.skippedIterations(), 1000u);
    EXPECT_EQ(fast.word(0x100), 0u) << "the countdown is over";
    EXPECT_GT(fast.core.reg(1), 500u) << "the first loop went round";
    expectTheSame(fast, slow);
}

// A wait through a call: L: bl f; cmp r0, #0; beq L; with f pushing LR,
// reading the byte at [r4] and popping PC.  Each iteration stores LR on the
// stack, the same word every time: the loop comes back to where it began,
// changing nothing, and is skipped.  The same wait counting its calls in
// memory changes memory every time round and runs.
TEST(WaitLoop, AnIterationThatChangesNothingIsSkippedOneThatCountsRuns) {
    const std::vector<std::uint32_t> wait = {0xeb000002, 0xe3500000, 0x0afffffc, 0xeafffffe,
                                             0xe92d4000, 0xe5d40000, 0xe8bd8000};
    BareCore fast(true, wait, 0), slow(false, wait, 0);
    EXPECT_GT(fast.core.skippedWaits(), 1000u);
    expectTheSame(fast, slow);

    // f: push {lr}; ldr r1, [r4, #4]; add r1, r1, #1; str r1, [r4, #4];
    // ldrb r0, [r4]; pop {pc}.
    const std::vector<std::uint32_t> counting = {0xeb000002, 0xe3500000, 0x0afffffc, 0xeafffffe, 0xe92d4000,
                                                 0xe5941004, 0xe2811001, 0xe5841004, 0xe5d40000, 0xe8bd8000};
    BareCore counted(true, counting, 0), run(false, counting, 0);
    EXPECT_EQ(counted.core.skippedWaits(), 0u);
    EXPECT_GT(counted.word(0x204), 1000u);
    expectTheSame(counted, run);
}

// A loop whose watches keep failing is left untold for the rest of a run:
// the wait through a call above, counting its calls by r5 in memory, where
// the host sets r5 to 0 at the 200th slice.  From then on the store writes
// the word already there, the iteration changes nothing, and the wait is
// found again and skipped in a later run.
TEST(WaitLoop, ALoopLeftUntoldForARunIsWatchedAgainInTheNext) {
    // f: push {lr}; ldr r1, [r4, #4]; add r1, r1, r5; str r1, [r4, #4];
    // ldrb r0, [r4]; pop {pc}.
    const std::vector<std::uint32_t> counting = {0xeb000002, 0xe3500000, 0x0afffffc, 0xeafffffe, 0xe92d4000,
                                                 0xe5941004, 0xe0811005, 0xe5841004, 0xe5d40000, 0xe8bd8000};
    const auto stopCounting = [](int slice, BareCore& core) {
        if (slice == 0) core.core.setReg(5, 1);
        if (slice == 200) core.core.setReg(5, 0);
    };
    BareCore fast(true, counting, 0, stopCounting), slow(false, counting, 0, stopCounting);
    EXPECT_GT(fast.core.skippedWaits(), 1000u);
    EXPECT_GT(fast.word(0x204), 5000u) << "the calls were counted for 200 slices";
    expectTheSame(fast, slow);
}

// Start-up (calibrations, the album's conversion) and the first transition,
// whose copies wait for the DMA, under either timing of the core: the first
// effect starts after about 5.5 s with the flat timing, 11.5 s with the
// data sheet's.
class SkippingTiming : public ::testing::TestWithParam<bool> {};

TEST_P(SkippingTiming, LeavesTheBoardExactlyAsRunningDoes) {
    const bool flat = GetParam();
    Firmware fast, slow;
    slow.board().cpu().setLoopSkipping(false);
    // Past the touchscreen's calibration into the slideshow's first effect.
    AutoCalibrator fastFinger(fast.board()), slowFinger(slow.board());
    for (Firmware* fw : {&fast, &slow}) {
        fw->board().cpu().setFlatTiming(flat);
        fw->run(milliseconds(flat ? 6000 : 12000));
    }
    EXPECT_GT(fast.board().cpu().skippedIterations(), 100000u);
    EXPECT_GT(fast.board().cpu().skippedPolls(), 1000u);
    EXPECT_GT(fast.board().cpu().skippedMemoryPolls(), 1000u);
    EXPECT_GT(fast.board().cpu().skippedWaits(), 1000u);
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

INSTANTIATE_TEST_SUITE_P(CountdownLoop, SkippingTiming, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Flat" : "DataSheet"; });

}  // namespace
}  // namespace emu
