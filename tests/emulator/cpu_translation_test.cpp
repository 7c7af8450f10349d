// Hot ARM and Thumb blocks run as host code: what the interpreter's run of the same
// program does must come out the same, register, memory and cycle alike,
// where the translated code has to hand over (a data abort, a store into
// its own code, a watched store) and when translations are dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bare_cpu.h"
#include "core/peripheral.h"
#include "cpu/interpreter/arm_interpreter.h"
#include "cpu/memory_timing.h"

namespace emu {
namespace {

constexpr std::uint32_t kUnmapped = 0x0a000000;

// The same program on a translating core and on an interpreting one.
struct Pair {
    explicit Pair(bool flat) {
        interpreted.cpu.setTranslation(false);
        each([&](BareCpu& b) { b.cpu.setFlatTiming(flat); });
    }

    template <typename F>
    void each(F f) {
        f(translated);
        f(interpreted);
    }
    void run(std::uint64_t instructions) {
        each([&](BareCpu& b) { EXPECT_EQ(b.cpu.run(instructions), ArmInterpreter::Exit::Stopped); });
    }
    // r[15] aside: it holds PC as the last instruction that read it through
    // its handler saw it, which translated code reads as a constant.
    static CpuState architectural(const ArmInterpreter& cpu) {
        CpuState s = cpu.state();
        s.r[15] = 0;
        return s;
    }
    void expectAlike() const {
        const ArmInterpreter &t = translated.cpu, &i = interpreted.cpu;
        const CpuState st = architectural(t), si = architectural(i);
        EXPECT_EQ(std::memcmp(&st, &si, sizeof st), 0);
        EXPECT_EQ(t.cycles(), i.cycles());
        EXPECT_EQ(t.instructions(), i.instructions());
        EXPECT_EQ(t.refills(), i.refills());
        EXPECT_EQ(translated.ram, interpreted.ram);
    }

    BareCpu translated, interpreted;
};

class CpuTranslated : public testing::TestWithParam<bool> {
protected:
    Pair pair_{GetParam()};
};

// str r3, [r7] aborts in the 25th time round, in host code by then; the
// handler points r7 at RAM and retries it.
TEST_P(CpuTranslated, ADataAbortInTranslatedCodeIsTakenAtItsInstruction) {
    pair_.each([](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xe2833001,  // add r3, r3, #1
                   0xe3530019,  // cmp r3, #25
                   0x01a07008,  // moveq r7, r8
                   0xe5873000,  // str r3, [r7]
                   0xe2866001,  // add r6, r6, #1
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffff8,  // bne 0
                   0xeafffffe,  // b .
               });
        b.poke(b.vectors, 0x10,
               {
                   0xe1a07009,  // mov r7, r9
                   0xe28aa001,  // add r10, r10, #1
                   0xe25ef008,  // subs pc, lr, #8
               });
        b.cpu.setReg(4, 40);
        b.cpu.setReg(7, kRam + 0x8000);
        b.cpu.setReg(8, kUnmapped);
        b.cpu.setReg(9, kRam + 0x9000);
    });
    pair_.run(40 * 7 + 3 + 20);
    pair_.expectAlike();
    EXPECT_EQ(pair_.translated.cpu.reg(10), 1u);  // one abort
    EXPECT_EQ(pair_.translated.cpu.reg(6), 40u);
    EXPECT_EQ(pair_.translated.cpu.pc(), kRam + 0x1c);
    EXPECT_EQ(pair_.translated.cpu.cpsr() & kCpsrModeMask, static_cast<std::uint32_t>(CpuMode::Supervisor));
    std::uint32_t stored = 0;
    std::memcpy(&stored, pair_.translated.ram.data() + 0x9000, 4);
    EXPECT_EQ(stored, 40u);
}

// From the 30th time round, the loop's store rewrites a mov: mov r2, #2
// becomes mov r2, #5.  The mov comes after the store in its block, or
// starts the next block, which the first goes on in without the run loop.
TEST_P(CpuTranslated, AStoreIntoTranslatedCodeRunsTheStoredInstruction) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> code;
        std::uint32_t mov;  // the mov's offset
        std::uint32_t end;  // of the b . after the loop
    };
    const Case cases[] = {
        {"in the block",
         {
             0xe2833001,  // add r3, r3, #1
             0xe353001e,  // cmp r3, #30
             0x05801000,  // streq r1, [r0]
             0xe3a02002,  // mov r2, #2
             0xe0866002,  // add r6, r6, r2
             0xe2544001,  // subs r4, r4, #1
             0x1afffff8,  // bne 0
             0xeafffffe,  // b .
         },
         12,
         0x1c},
        {"in the next block",
         {
             0xe2833001,  // add r3, r3, #1
             0xe353001e,  // cmp r3, #30
             0x05801000,  // streq r1, [r0]
             0xeaffffff,  // b 0x10
             0xe3a02002,  // 0x10: mov r2, #2
             0xe0866002,  // add r6, r6, r2
             0xe2544001,  // subs r4, r4, #1
             0x1afffff7,  // bne 0
             0xeafffffe,  // b .
         },
         0x10,
         0x20},
    };
    for (const Case& c : cases) {
        Pair pair(GetParam());
        pair.each([&](BareCpu& b) {
            b.poke(b.ram, 0, c.code);
            b.cpu.setReg(0, kRam + c.mov);
            b.cpu.setReg(1, 0xe3a02005);  // mov r2, #5
            b.cpu.setReg(4, 40);
        });
        pair.run(40 * (c.end / 4) + 2);
        pair.expectAlike();
        EXPECT_EQ(pair.translated.cpu.reg(6), 29u * 2 + 11u * 5) << c.what;
        EXPECT_EQ(pair.translated.cpu.pc(), kRam + c.end) << c.what;
    }
}

// A device that runs `onWrite` when written (standing for a DMA, or a
// callback that sets a hook).
class WriteHook : public Peripheral {
public:
    const char* name() const override { return "write hook"; }
    void reset() override {}
    std::uint32_t read(std::uint32_t, unsigned) override { return 0; }
    std::uint32_t peek(std::uint32_t) const override { return 0; }
    void write(std::uint32_t, std::uint32_t, unsigned) override { onWrite(); }
    std::function<void()> onWrite;
};

constexpr std::uint32_t kAlias = 0x0e000000;  // the RAM mapped again
constexpr std::uint32_t kDevice = 0x01f00000;

// A WriteHook at kDevice on `b`'s bus, kept in `devices`.
void attachWriteHook(BareCpu& b, std::vector<std::unique_ptr<WriteHook>>& devices, std::function<void()> onWrite) {
    WriteHook& device = *devices.emplace_back(std::make_unique<WriteHook>());
    device.onWrite = std::move(onWrite);
    b.bus.attach(kDevice, 4, device);
    b.cpu.mapIo(kDevice, ArmInterpreter::kPageSize);
}

// A loop of one block goes round without comparing its words once they
// are all checked: in the 30th round, the word of its mov r2, #2 (before
// the writer) becomes mov r2, #5, written by each writer of code there
// is; every later round runs the new word.
TEST_P(CpuTranslated, ALoopGoingRoundInHostCodeRunsEveryRewriteOfItsCode) {
    struct Case {
        const char* what;
        std::uint32_t writer;  // at 0x10, when r3 reaches 30
        std::uint32_t target;  // r0
        bool betweenRuns;      // the host writes after the 30th round
    };
    const Case cases[] = {
        {"a store", 0x05801000, kRam + 4, false},                       // streq r1, [r0]
        {"a store to another mapping", 0x05801000, kAlias + 4, false},  // streq r1, [r0]
        {"a list store", 0x08800002, kRam + 4, false},                  // stmeqia r0, {r1}
        {"a device's write (a DMA)", 0x05801000, kDevice, false},       // streq r1, [r0]
        {"the host, between runs", 0xe1a00000, 0, true},                // mov r0, r0
    };
    for (const Case& c : cases) {
        Pair pair(GetParam());
        std::vector<std::unique_ptr<WriteHook>> devices;
        pair.each([&](BareCpu& b) {
            b.poke(b.ram, 0,
                   {
                       0xe2833001,  // add r3, r3, #1
                       0xe3a02002,  // mov r2, #2
                       0xe0866002,  // add r6, r6, r2
                       0xe353001e,  // cmp r3, #30
                       c.writer,
                       0xe2544001,  // subs r4, r4, #1
                       0x1afffff8,  // bne 0
                       0xeafffffe,  // b .
                   });
            b.cpu.mapMemory(kAlias, b.ram.data(), static_cast<std::uint32_t>(b.ram.size()), true);
            attachWriteHook(b, devices, [&b] { b.poke(b.ram, 4, {0xe3a02005}); });
            b.cpu.setReg(0, c.target);
            b.cpu.setReg(1, 0xe3a02005);  // mov r2, #5
            b.cpu.setReg(4, 40);
        });
        if (c.betweenRuns) {
            pair.run(30 * 7);
            pair.each([](BareCpu& b) { b.poke(b.ram, 4, {0xe3a02005}); });
            pair.run(10 * 7 + 2);
        } else {
            pair.run(40 * 7 + 2);
        }
        pair.expectAlike();
        EXPECT_EQ(pair.translated.cpu.reg(6), 30u * 2 + 10u * 5) << c.what;
        EXPECT_EQ(pair.translated.cpu.pc(), kRam + 0x1c) << c.what;
    }
}

// A device's write in a loop going round in host code sets a hook on the
// loop's start: the run stops there, as the interpreter's does.
TEST_P(CpuTranslated, AHookSetInALoopsRoundStopsItWhereTheInterpreterStops) {
    std::vector<std::unique_ptr<WriteHook>> devices;
    pair_.each([&](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xe2833001,  // add r3, r3, #1
                   0xe353001e,  // cmp r3, #30
                   0x05801000,  // streq r1, [r0]
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffffa,  // bne 0
                   0xeafffffe,  // b .
               });
        attachWriteHook(b, devices, [&b] { b.cpu.addHook(kRam); });
        b.cpu.setReg(0, kDevice);
        b.cpu.setReg(4, 40);
    });
    pair_.each([](BareCpu& b) { EXPECT_EQ(b.cpu.run(), ArmInterpreter::Exit::Hook); });
    pair_.expectAlike();
    EXPECT_EQ(pair_.translated.cpu.reg(3), 30u);
    EXPECT_EQ(pair_.translated.cpu.pc(), kRam);
}

// Blocks 32 KB apart share a slot of the block cache, and these two begin
// with the same word: the loop through X runs 100 times, then the loop at
// Y, whose block takes X's slot, then X's again, and so on.  An exit that
// goes on in the block at X must not take Y's translation for X's.
TEST_P(CpuTranslated, BlocksSharingASlotRunAlike) {
    pair_.each([](BareCpu& b) {
        b.poke(b.ram, 0, {0xe2811001, 0xea00000d});  // X: add r1, r1, #1; b A
        b.poke(b.ram, 0x40,
               {0xe2544001, 0x1affffed,                 // A: subs r4, r4, #1; bne X
                0xe3a04064, 0xea001feb});               // mov r4, #100; b Y
        b.poke(b.ram, 0x60, {0xe3a04064, 0xeaffffe5});  // Z: mov r4, #100; b X
        b.poke(b.ram, 0x8000,
               {0xe2811001, 0xe2822001, 0xe2544001,  // Y: add r1, r1, #1; add r2, r2, #1; subs r4, r4, #1
                0x1afffffb, 0xeaffe012});            // bne Y; b Z
        b.cpu.setReg(4, 100);
    });
    pair_.run(20'000);
    pair_.expectAlike();
    EXPECT_GT(pair_.translated.cpu.reg(2), 1000u) << "Y's loop ran";
}

// A loop that stores r1 (7) at r0 and counts r4 down from 1000, run `rounds`
// times round (hot by then, and memory holding 7), then its stores watched.
void watchStoresOfHotLoop(Pair& pair, const std::vector<std::uint32_t>& code, std::uint64_t rounds) {
    pair.each([&](BareCpu& b) {
        b.poke(b.ram, 0, code);
        b.cpu.setReg(0, kRam + 0x8000);
        b.cpu.setReg(1, 7);
        b.cpu.setReg(4, 1000);
        b.cpu.setReg(6, 8);
    });
    pair.run(rounds);
    pair.each([](BareCpu& b) {
        b.cpu.setReg(3, 0);
        b.cpu.watchChanges();
    });
}

// Runs `instructions` more, which change memory: both cores see it.
void expectChangeSeen(Pair& pair, std::uint64_t instructions) {
    pair.run(instructions);
    EXPECT_TRUE(pair.translated.cpu.changed());
    EXPECT_EQ(pair.interpreted.cpu.changed(), pair.translated.cpu.changed());
    pair.expectAlike();
}

// A watched store in host code tells whether it changed memory.
TEST_P(CpuTranslated, AWatchedStoreInTranslatedCodeTellsWhetherItChangedMemory) {
    watchStoresOfHotLoop(pair_,
                         {
                             0xe5801000,  // str r1, [r0]
                             0xe2544001,  // subs r4, r4, #1
                             0x1afffffc,  // bne 0
                             0xeafffffe,  // b .
                         },
                         3 * 40);
    pair_.run(3 * 40);
    EXPECT_FALSE(pair_.translated.cpu.changed());
    pair_.each([](BareCpu& b) { b.cpu.setReg(1, 8); });
    expectChangeSeen(pair_, 3 * 40);
}

// Stores watched in a loop that goes round in host code, which change
// memory in its 20th and 21st rounds only (the run's first and last
// rounds, which the run loop takes, store what memory holds).
TEST_P(CpuTranslated, AWatchedStoreInALoopsLaterRoundIsSeenChangingMemory) {
    watchStoresOfHotLoop(pair_,
                         {
                             0xe2833001,  // add r3, r3, #1
                             0xe3530014,  // cmp r3, #20
                             0x05806000,  // streq r6, [r0]: r6 is 8
                             0x15801000,  // strne r1, [r0]
                             0xe2544001,  // subs r4, r4, #1
                             0x1afffff9,  // bne 0
                             0xeafffffe,  // b .
                         },
                         40 * 6);
    expectChangeSeen(pair_, 40 * 6);
}

// A function called 40 times: its pushes, its store of PC and its return
// by a load of PC run in host code once it is hot.
TEST_P(CpuTranslated, ListsWithPcRunAsTheInterpreterRunsThem) {
    pair_.each([](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xeb000006,  // bl 0x20
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffffc,  // bne 0
                   0xeafffffe,  // b .
               });
        b.poke(b.ram, 0x20,
               {
                   0xe92d4010,  // stmdb sp!, {r4, lr}
                   0xe92d8020,  // stmdb sp!, {r5, pc}
                   0xe8bd0060,  // ldmia sp!, {r5, r6}: r6 the PC stored
                   0xe0877006,  // add r7, r7, r6
                   0xe2855001,  // add r5, r5, #1
                   0xe8bd8010,  // ldmia sp!, {r4, pc}
               });
        b.cpu.setReg(4, 40);
        b.cpu.setReg(13, kRam + 0x8000);
    });
    pair_.run(40 * 9 + 2);
    pair_.expectAlike();
    EXPECT_EQ(pair_.translated.cpu.reg(5), 40u);
    EXPECT_EQ(pair_.translated.cpu.reg(7), 40u * (kRam + 0x24 + 12));
    EXPECT_EQ(pair_.translated.cpu.pc(), kRam + 0x0c);
}

// Thumb halfwords as the words that hold them, two a word.
std::vector<std::uint32_t> thumbWords(const std::vector<std::uint16_t>& halfwords) {
    std::vector<std::uint32_t> words((halfwords.size() + 1) / 2);
    std::memcpy(words.data(), halfwords.data(), 2 * halfwords.size());
    return words;
}

// A loop whose round spans two blocks: the first ends in a B to the second.
const std::vector<std::uint32_t> kLoopAcrossTwoBlocks = {
    0xe5801000,  // str r1, [r0]
    0xe2811001,  // add r1, r1, #1
    0xeaffffff,  // b 0xc
    0xe5801004,  // str r1, [r0, #4]
    0xe2544001,  // subs r4, r4, #1
    0x1afffff9,  // bne 0
    0xeafffffe,  // b .
};

// A loop that goes round in host code stops where the interpreter's run
// stops: at a slice's end (the first instruction that reaches it) and at a
// run's count.  In one block and in two, the first going on in the second,
// in ARM and in Thumb.
TEST_P(CpuTranslated, ALoopInHostCodeEndsAtTheSliceAndTheCountTheInterpreterEndsAt) {
    struct Loop {
        std::vector<std::uint32_t> code;
        bool thumb;
    };
    const Loop loops[] = {
        {{
             0xe5801000,  // str r1, [r0]
             0xe2811001,  // add r1, r1, #1
             0xe5801004,  // str r1, [r0, #4]
             0xe2544001,  // subs r4, r4, #1
             0x1afffffa,  // bne 0
             0xeafffffe,  // b .
         },
         false},
        {kLoopAcrossTwoBlocks, false},
        {thumbWords({
             0x6001,  // str r1, [r0]
             0x3101,  // adds r1, #1
             0x6041,  // str r1, [r0, #4]
             0x3c01,  // subs r4, #1
             0xd1fa,  // bne 0
             0xe7fe,  // b .
         }),
         true},
        {thumbWords({
             0x6001,  // str r1, [r0]
             0x3101,  // adds r1, #1
             0xe7ff,  // b 6
             0x6041,  // str r1, [r0, #4]
             0x3c01,  // subs r4, #1
             0xd1f9,  // bne 0
             0xe7fe,  // b .
         }),
         true},
    };
    for (const Loop& loop : loops)
        for (std::uint64_t end = 1000; end < 40'000; end += 997) {
            for (bool counted : {false, true}) {
                Pair pair(GetParam());
                pair.each([&](BareCpu& b) {
                    b.poke(b.ram, 0, loop.code);
                    if (loop.thumb) b.cpu.setCpsr(b.cpu.cpsr() | kCpsrT);
                    b.cpu.setReg(0, kRam + 0x8000);
                    b.cpu.setReg(4, 2000);
                    if (!counted) b.timing.setSliceEnd(b.timing.timeOfCycle(end));
                    EXPECT_EQ(b.cpu.run(counted ? end / 4 : UINT64_MAX),
                              counted ? ArmInterpreter::Exit::Stopped : ArmInterpreter::Exit::SliceOver);
                });
                pair.expectAlike();
                if (HasFailure()) return;
            }
        }
}

// Short programs that go round a loop 40 times, translated once hot.
struct Program {
    const char* what;
    std::vector<std::uint32_t> code;          // at kRam
    bool thumb = false;                       // the state it starts in
    std::vector<std::uint32_t> vectors = {};  // at 0
    std::vector<std::pair<int, std::uint32_t>> registers = {};
    std::uint64_t instructions = 40 * 12;                   // past the loop's end, where b . spins
    std::function<void(const ArmInterpreter&)> check = {};  // of the translated core, once run
};

// Runs each program on both cores; false after the first that differs.
bool runAlike(const std::vector<Program>& programs, bool flat) {
    for (const Program& p : programs) {
        Pair pair(flat);
        pair.each([&](BareCpu& b) {
            b.poke(b.ram, 0, p.code);
            b.poke(b.vectors, 0, p.vectors);
            if (p.thumb) b.cpu.setCpsr(b.cpu.cpsr() | kCpsrT);
            b.cpu.setReg(4, 40);
            for (const auto& [r, value] : p.registers) b.cpu.setReg(r, value);
        });
        pair.run(p.instructions);
        SCOPED_TRACE(p.what);
        pair.expectAlike();
        EXPECT_EQ(pair.translated.cpu.reg(4), 0u) << "the loop ran to its end";
        if (p.check) p.check(pair.translated.cpu);
        if (testing::Test::HasFailure()) return false;
    }
    return true;
}

// BX in ARM and Thumb, to the same state (a call's return, going on in
// the caller's translation), to the other one, conditional, to another
// bank and to no memory (a prefetch abort, whose handler counts in r10
// and goes on at r9); Thumb's BL, and its second half alone.
TEST_P(CpuTranslated, BranchesExchangingStateRunAsTheInterpreterRunsThem) {
    runAlike(
        {
            {"ARM to ARM",
             {
                 0xeb000002,  // bl f
                 0xe2544001,  // subs r4, r4, #1
                 0x1afffffc,  // bne 0
                 0xeafffffe,  // b .
                 0xe2855001,  // f: add r5, r5, #1
                 0xe3140001,  // tst r4, #1
                 0x112fff1e,  // bxne lr
                 0xe2866001,  // add r6, r6, #1
                 0xe12fff1e,  // bx lr
             }},
            {"ARM to Thumb and back",
             {
                 0xe28f0011,  // add r0, pc, #17: f, Thumb
                 0xe1a0e00f,  // mov lr, pc
                 0xe12fff10,  // bx r0
                 0xe2544001,  // subs r4, r4, #1
                 0x1afffffa,  // bne 0
                 0xeafffffe,  // b .
                 0x47703501,  // f: adds r5, #1; bx lr
             }},
            {"Thumb to Thumb",
             thumbWords({
                 0xf000, 0xf803,  // bl f
                 0x3c01,          // subs r4, #1
                 0xd1fb,          // bne 0
                 0xe7fe,          // b .
                 0x3501,          // f: adds r5, #1
                 0x4770,          // bx lr
             }),
             true},
            {"Thumb to ARM and back",
             [] {
                 std::vector<std::uint32_t> code = thumbWords({
                     0xf000, 0xf803,  // bl f
                     0x3c01,          // subs r4, #1
                     0xd1fb,          // bne 0
                     0xe7fe,          // b .
                     0x4801,          // f: ldr r0, [pc, #4]: g
                     0x4700,          // bx r0
                     0x46c0,          // nop
                 });
                 code.insert(code.end(), {
                                             kRam + 0x14,
                                             0xe2855001,  // g: add r5, r5, #1
                                             0xe12fff1e,  // bx lr
                                         });
                 return code;
             }(),
             true},
            {"a BL's second half alone, from LR",
             thumbWords({
                 0x3000,  // adds r0, #0
                 0x46c6,  // mov lr, r8: f
                 0xe001,  // b 0xa
                 0x46c0,  // nop
                 0x46c0,  // nop
                 0xf800,  // 0xa: BL's second half, to LR (its block and the next in slots of their own)
                 0x3c01,  // subs r4, #1
                 0xd1f7,  // bne 0
                 0xe7fe,  // b .
                 0x3501,  // f: adds r5, #1
                 0x4770,  // bx lr
             }),
             true,
             {},
             {{8, kRam + 0x12}}},
            {"to another bank and to no memory",
             {
                 0xe1a0e00f,  // mov lr, pc
                 0xe12fff18,  // bx r8: 0x100
                 0xe3140001,  // tst r4, #1
                 0x112fff17,  // bxne r7: no memory
                 0xe2866001,  // add r6, r6, #1
                 0xe2544001,  // subs r4, r4, #1
                 0x1afffff8,  // bne 0
                 0xeafffffe,  // b .
             },
             false,
             [] {
                 std::vector<std::uint32_t> vectors(0x104 / 4);
                 vectors[0x0c / 4] = 0xe28aa001;   // add r10, r10, #1
                 vectors[0x10 / 4] = 0xe1b0f009;   // movs pc, r9
                 vectors[0x100 / 4] = 0xe2855001;  // add r5, r5, #1
                 vectors.push_back(0xe12fff1e);    // bx lr
                 return vectors;
             }(),
             {{7, kUnmapped}, {8, 0x100}, {9, kRam + 0x10}}},
        },
        GetParam());
}

// A Thumb function called 40 times: its PUSH and its return by a POP of
// PC, an STMIA and an LDMIA with the base in the list; with the stack and
// the base word-aligned, and not (the words their addresses lie in).
TEST_P(CpuTranslated, ThumbListsRunAsTheInterpreterRunsThem) {
    const std::vector<std::uint32_t> code = thumbWords({
        0x3000,          // adds r0, #0: the return address not a word's
        0xf000, 0xf803,  // bl f
        0x3c01,          // subs r4, #1
        0xd1fa,          // bne 0
        0xe7fe,          // b .
        0xb530,          // f: push {r4, r5, lr}
        0x3701,          // adds r7, #1
        0x003d,          // movs r5, r7
        0xc661,          // stmia r6!, {r0, r5, r6}
        0x3e0c,          // subs r6, #12
        0xce46,          // ldmia r6!, {r1, r2, r6}: r6 the one loaded
        0x3e0c,          // subs r6, #12
        0xbd30,          // pop {r4, r5, pc}
    });
    std::vector<Program> programs;
    for (std::uint32_t misalign : {0u, 2u})
        programs.push_back({misalign ? "unaligned" : "aligned",
                            code,
                            true,
                            {},
                            {{6, kRam + 0x9000 + misalign}, {13, kRam + 0x8000 + misalign}},
                            40 * 14 + 1});
    runAlike(programs, GetParam());
}

// Each time round, the four shifts by a register, by the next amount of a
// table: by 0, within 32, by 32, beyond it, by 256 and more (of which the
// low byte counts); without S, and with S and C from the shifter, read by
// an ADC after each, kept by a shift of 0 (the C a CMP sets), and the
// immediate shifts whose amount of 0 means 32 or RRX.
TEST_P(CpuTranslated, ShiftsByARegisterRunAsTheInterpreterRunsThem) {
    const std::vector<std::uint32_t> plain = {
        0xe4993004,  // ldr r3, [r9], #4
        0xe1a00311,  // mov r0, r1, lsl r3
        0xe08050e5,  // add r5, r0, r5, ror #1
        0xe1a00331,  // mov r0, r1, lsr r3
        0xe0255000,  // eor r5, r5, r0
        0xe1a00351,  // mov r0, r1, asr r3
        0xe0855000,  // add r5, r5, r0
        0xe1a00371,  // mov r0, r1, ror r3
        0xe0255000,  // eor r5, r5, r0
        0xe1510372,  // cmp r1, r2, ror r3
        0x42866001,  // addmi r6, r6, #1
        0x22877001,  // addcs r7, r7, #1
        0xe2544001,  // subs r4, r4, #1
        0x1afffff1,  // bne 0
        0xeafffffe,  // b .
    };
    const std::vector<std::uint32_t> carrying = {
        0xe4993004,  // ldr r3, [r9], #4
        0xe1b00311,  // movs r0, r1, lsl r3
        0xe0a55000,  // adc r5, r5, r0
        0xe1b00331,  // movs r0, r1, lsr r3
        0xe0a551e0,  // adc r5, r5, r0, ror #3
        0xe1b00351,  // movs r0, r1, asr r3
        0xe0a55000,  // adc r5, r5, r0
        0xe1b00371,  // movs r0, r1, ror r3
        0xe0a55000,  // adc r5, r5, r0
        0xe3530c01,  // cmp r3, #0x100
        0xe0120311,  // ands r0, r2, r1, lsl r3
        0xe0a55000,  // adc r5, r5, r0
        0xe1b00061,  // movs r0, r1, rrx
        0xe0a55000,  // adc r5, r5, r0
        0xe1b00022,  // movs r0, r2, lsr #32
        0xe0a55000,  // adc r5, r5, r0
        0xe1b00041,  // movs r0, r1, asr #32
        0xe0a55000,  // adc r5, r5, r0
        0xe1550000,  // cmp r5, r0: a C that only the RRX reads
        0xe1a00062,  // mov r0, r2, rrx
        0xe0255000,  // eor r5, r5, r0
        0xe2544001,  // subs r4, r4, #1
        0x1affffe8,  // bne 0
        0xeafffffe,  // b .
    };
    std::vector<Program> programs;
    for (const auto& [what, loop] : {std::pair{"without S", plain}, std::pair{"with S", carrying}}) {
        std::vector<std::uint32_t> code = loop;
        const std::uint32_t table = kRam + 4 * static_cast<std::uint32_t>(code.size());
        code.insert(code.end(), {0,   1,   2,   7,   31,  32,         33,         63,   64,   127,
                                 128, 255, 256, 257, 288, 0xffffff1f, 0x80000000, 0x1f, 0x20, 0x21});
        for (std::uint32_t k = 0; k < 20; ++k) code.push_back(13 * k);
        programs.push_back({what,
                            code,
                            false,
                            {},
                            {{1, 0x9e3779b9}, {2, 0x12345678}, {9, table}},
                            40 * static_cast<std::uint64_t>(loop.size()) + 1});
    }
    runAlike(programs, GetParam());
}

// ADC, SBC and RSC take C in: the C an ADDS or SUBS sets that no condition
// reads, only the instruction after it, is worked out all the same.
TEST_P(CpuTranslated, ArithmeticWithCarryRunsAsTheInterpreterRunsIt) {
    runAlike({{"carrying arithmetic",
               {
                   0xe0900002,  // adds r0, r0, r2
                   0xe0a11003,  // adc r1, r1, r3
                   0xe0555002,  // subs r5, r5, r2
                   0xe0d66003,  // sbcs r6, r6, r3
                   0xe0e77080,  // rsc r7, r7, r0, lsl #1
                   0xe0f88003,  // rscs r8, r8, r3
                   0xe0a99a31,  // adc r9, r9, r1, lsr r10
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffff6,  // bne 0
                   0xeafffffe,  // b .
               },
               false,
               {},
               {{2, 0x9e3779b9}, {3, 0x7f4a7c15}, {10, 3}},
               40 * 9 + 1}},
             GetParam());
}

// Each time round, the multiplies by the next multiplier of a table, whose
// top bytes (all 0, all 1, or neither) set the internal cycles, signed for
// MUL, MLA, SMULL and SMLAL, unsigned for UMULL and UMLAL.
TEST_P(CpuTranslated, MultipliesTakeTheCyclesTheirMultiplierGives) {
    std::vector<std::uint32_t> code = {
        0xe4993004,  // ldr r3, [r9], #4
        0xe0000391,  // mul r0, r1, r3
        0xe0255391,  // mla r5, r1, r3, r5
        0xe0160393,  // muls r6, r3, r3
        0x42877001,  // addmi r7, r7, #1
        0xe0820391,  // umull r0, r2, r1, r3
        0xe0255002,  // eor r5, r5, r2
        0xe0c20391,  // smull r0, r2, r1, r3
        0xe0855002,  // add r5, r5, r2
        0xe0a56391,  // umlal r6, r5, r1, r3
        0xe0e65391,  // smlal r5, r6, r1, r3
        0xe2544001,  // subs r4, r4, #1
        0x1afffff2,  // bne 0
        0xeafffffe,  // b .
    };
    const std::uint32_t table = kRam + 4 * static_cast<std::uint32_t>(code.size());
    code.insert(code.end(), {0,          1,          0x7f,       0x80,       0xff,       0x100,      0xffff,
                             0x10000,    0xffffff,   0x1000000,  0x7fffffff, 0x80000000, 0xffffffff, 0xffffff80,
                             0xffffff7f, 0xffff8000, 0xffff7fff, 0xff800000, 0xff7fffff, 0xfffffeff, 0xfeffffff});
    for (std::uint32_t k = 0; k < 19; ++k) code.push_back(k * 0x01030507u);
    runAlike({{"multiplies", code, false, {}, {{1, 0x9e3779b9}, {9, table}}, 40 * 13 + 1}}, GetParam());
}

// Halfword and signed transfers at an address one byte further each time
// round: an LDRH of an odd address rotates, an LDRSH there loads a signed
// byte, an STRH stores at the even address below; pre- and post-indexed,
// with an immediate and a register offset; up to the RAM's end and past
// it, into no memory (data aborts, whose handler counts in r10).
TEST_P(CpuTranslated, HalfwordTransfersRunAsTheInterpreterRunsThem) {
    std::vector<std::uint32_t> code(0x10000 / 4);
    const std::vector<std::uint32_t> loop = {
        0xe1d900b1,  // ldrh r0, [r9, #1]
        0xe1d910f2,  // ldrsh r1, [r9, #2]
        0xe17920d1,  // ldrsb r2, [r9, #-1]!
        0xe1b930b8,  // ldrh r3, [r9, r8]!
        0xe0cb00b1,  // strh r0, [r11], #1
        0xe10b10b8,  // strh r1, [r11, -r8]
        0xe09b60f8,  // ldrsh r6, [r11], r8
        0xe0855000,  // add r5, r5, r0
        0xe02553e1,  // eor r5, r5, r1, ror #7
        0xe0855002,  // add r5, r5, r2
        0xe02556e3,  // eor r5, r5, r3, ror #13
        0xe0855006,  // add r5, r5, r6
        0xe2544001,  // subs r4, r4, #1
        0x1afffff1,  // bne 0
        0xeafffffe,  // b .
    };
    std::copy(loop.begin(), loop.end(), code.begin());
    for (std::uint32_t k = 0xff00 / 4; k < code.size(); ++k) code[k] = 0x85f3a917u * (k + 1);
    std::vector<std::uint32_t> vectors(0x18 / 4);
    vectors[0x10 / 4] = 0xe28aa001;  // add r10, r10, #1
    vectors[0x14 / 4] = 0xe25ef004;  // subs pc, lr, #4
    runAlike({{"halfword transfers",
               code,
               false,
               vectors,
               {{8, 2}, {9, kRam + 0xffe0}, {11, kRam + 0xff01}},
               40 * 24,
               [](const ArmInterpreter& cpu) { EXPECT_GT(cpu.reg(10), 0u) << "no access past the RAM's end"; }}},
             GetParam());
}

// From the 30th time round, a Thumb loop's store rewrites the movs after
// it in its translated block: movs r2, #2 becomes movs r2, #5.
TEST_P(CpuTranslated, AStoreIntoTranslatedThumbCodeRunsTheStoredInstruction) {
    pair_.each([](BareCpu& b) {
        b.poke(b.ram, 0,
               thumbWords({
                   0x3301,  // adds r3, #1
                   0x2b1e,  // cmp r3, #30
                   0xd100,  // bne 8
                   0x8001,  // strh r1, [r0]
                   0x2202,  // 8: movs r2, #2
                   0x18b6,  // adds r6, r6, r2
                   0x3c01,  // subs r4, #1
                   0xd1f7,  // bne 0
                   0xe7fe,  // b .
               }));
        b.cpu.setCpsr(b.cpu.cpsr() | kCpsrT);
        b.cpu.setReg(0, kRam + 8);
        b.cpu.setReg(1, 0x2205);  // movs r2, #5
        b.cpu.setReg(4, 40);
    });
    pair_.run(40 * 9 + 2);
    pair_.expectAlike();
    EXPECT_EQ(pair_.translated.cpu.reg(6), 29u * 2 + 11u * 5);
    EXPECT_EQ(pair_.translated.cpu.pc(), kRam + 16);
}

// Flags that host code keeps in its own form and skips where no later
// instruction of the block reads them: what a later block reads (by a
// condition, or ADC through its handler), a condition after a setter whose
// other flags are dead, the flags a loop that goes round leaves at its
// exit, flags that handlers set (ADCS, MSR) read by native conditions past
// a handler that keeps them (LDRH), in ARM and in Thumb.  The operands
// make the flags change from one time round to the next.
TEST_P(CpuTranslated, FlagsSetInHostCodeAreTheInterpretersWhereverTheyAreRead) {
    struct Program {
        const char* what;
        std::vector<std::uint32_t> code;
        bool thumb;
        std::uint64_t instructions;
    };
    const Program programs[] = {
        {"read by the next block",
         {
             0xe0911002,  // adds r1, r1, r2
             0xe0333001,  // eors r3, r3, r1: N Z, C V kept
             0xeaffffff,  // b 0xc
             0x22855001,  // addcs r5, r5, #1
             0x62866001,  // addvs r6, r6, #1
             0xe0a77001,  // adc r7, r7, r1
             0xe2544001,  // subs r4, r4, #1
             0x1afffff7,  // bne 0
             0xeafffffe,  // b .
         },
         false,
         100 * 8},
        {"a condition after a dead setter",
         {
             0xe0517002,  // subs r7, r1, r2
             0xe21180ff,  // ands r8, r1, #0xff: N Z, C V kept
             0x32855001,  // addcc r5, r5, #1: C of the subs
             0xa2866001,  // addge r6, r6, #1: N of the ands, V of the subs
             0xe0911002,  // adds r1, r1, r2: all four dead but for the exit
             0xe1b03001,  // movs r3, r1: N Z
             0xe2922001,  // adds r2, r2, #1
             0xe2544001,  // subs r4, r4, #1
             0x1afffff6,  // bne 0
             0xeafffffe,  // b .
         },
         false,
         100 * 9},
        {"set by handlers, read natively",
         {
             0xe0b11002,  // adcs r1, r1, r2
             0xe1d050b0,  // ldrh r5, [r0]
             0x22866001,  // addcs r6, r6, #1
             0xe128f001,  // msr cpsr_f, r1
             0x62877001,  // addvs r7, r7, #1
             0x42888001,  // addmi r8, r8, #1
             0xe2544001,  // subs r4, r4, #1
             0x1afffff7,  // bne 0
             0xeafffffe,  // b .
         },
         false,
         100 * 8},
        {"set by a Thumb handler, read natively",
         thumbWords({
             0x4151,  // adcs r1, r2
             0xd200,  // bcs 6
             0x3501,  // adds r5, #1
             0x8806,  // 6: ldrh r6, [r0]
             0xd100,  // bne 0xc
             0x3701,  // adds r7, #1
             0x3c01,  // 0xc: subs r4, #1
             0xd1f7,  // bne 0
             0xe7fe,  // b .
         }),
         true, 100 * 8},
        {"read by a Thumb branch over a setter",
         thumbWords({
             0x1889,  // adds r1, r1, r2
             0x404b,  // eors r3, r1: N Z, C V kept
             0xd600,  // bvs 8
             0x3501,  // adds r5, #1
             0x004e,  // 8: lsls r6, r1, #1: N Z C, V kept
             0xd300,  // bcc 0xe
             0x3701,  // adds r7, #1
             0x3c01,  // 0xe: subs r4, #1
             0xd1f6,  // bne 0
             0xe7fe,  // b .
         }),
         true, 100 * 9},
        {"left by a Thumb loop",
         thumbWords({
             0x4291,  // cmp r1, r2
             0x1889,  // adds r1, r1, r2
             0x0853,  // lsrs r3, r2, #1
             0x3a01,  // subs r2, #1
             0x4051,  // eors r1, r2
             0x3c01,  // subs r4, #1
             0xd1f8,  // bne 0
             0x4159,  // adcs r1, r3
             0xe7fe,  // b .
         }),
         true, 100 * 7 + 1},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.what);
        Pair pair(GetParam());
        pair.each([&](BareCpu& b) {
            b.poke(b.ram, 0, p.code);
            if (p.thumb) b.cpu.setCpsr(b.cpu.cpsr() | kCpsrT);
            b.cpu.setReg(0, kRam + 0x8000);
            b.cpu.setReg(1, 0x7ffffff0);
            b.cpu.setReg(2, 0x12345679);
            b.cpu.setReg(4, 100);
        });
        pair.run(p.instructions);
        pair.expectAlike();
        EXPECT_EQ(pair.translated.cpu.reg(4), 0u);
        if (HasFailure()) return;
    }
}

// Every condition read right after each kind of setter, where host code
// takes it from the x86 flags of the setter's own operation: an adder's, a
// subtracter's (x86's C the ARM C inverted), a logical one's (x86 has no
// ARM C or V then) and a shift's (C from the shifter).  ARM: a setter and
// a conditional ADD for each condition, in one block; Thumb: a setter and
// a B<cond> for each.  The operands change every time round.
TEST_P(CpuTranslated, EachConditionRightAfterEachSetterHoldsAsInTheInterpreter) {
    constexpr unsigned kRounds = 30;
    const std::uint32_t armSetters[] = {
        0xe0913002,  // adds r3, r1, r2
        0xe0513002,  // subs r3, r1, r2
        0xe0713002,  // rsbs r3, r1, r2
        0xe1510002,  // cmp r1, r2
        0xe1710002,  // cmn r1, r2
        0xe0113002,  // ands r3, r1, r2
        0xe1310002,  // teq r1, r2
        0xe1b03081,  // movs r3, r1, lsl #1
        0xe1f03002,  // mvns r3, r2
    };
    const std::uint16_t thumbSetters[] = {
        0x188b,  // adds r3, r1, r2
        0x1a8b,  // subs r3, r1, r2
        0x4253,  // negs r3, r2
        0x4291,  // cmp r1, r2
        0x42d1,  // cmn r1, r2
        0x4211,  // tst r1, r2
        0x004b,  // lsls r3, r1, #1
        0x08d3,  // lsrs r3, r2, #3
    };
    const auto run = [&](const std::vector<std::uint32_t>& code, bool thumb, std::uint64_t instructions) {
        Pair pair(GetParam());
        pair.each([&](BareCpu& b) {
            b.poke(b.ram, 0, code);
            if (thumb) b.cpu.setCpsr(b.cpu.cpsr() | kCpsrT);
            b.cpu.setReg(1, 0x7ffffffe);
            b.cpu.setReg(2, 0x80000001);
            b.cpu.setReg(4, kRounds);
            b.cpu.setReg(7, 0x9e3779b9);
        });
        pair.run(instructions);
        pair.expectAlike();
        EXPECT_EQ(pair.translated.cpu.reg(4), 0u);
    };
    for (std::uint32_t setter : armSetters) {
        SCOPED_TRACE(setter);
        std::vector<std::uint32_t> code;
        for (std::uint32_t cond = 0; cond < 14; ++cond)
            code.insert(code.end(), {setter, cond << 28 | 0x008151e5});  // add<cond> r5, r1, r5, ror #3
        code.insert(code.end(), {
                                    0xe0811007,  // add r1, r1, r7
                                    0xe02223e1,  // eor r2, r2, r1, ror #7
                                    0xe2544001,  // subs r4, r4, #1
                                });
        code.push_back(0x1a000000 | (-static_cast<std::uint32_t>(code.size() + 2) & 0xffffff));  // bne 0
        code.push_back(0xeafffffe);                                                              // b .
        run(code, false, kRounds * (code.size() - 1));
        if (HasFailure()) return;
    }
    for (std::uint16_t setter : thumbSetters) {
        SCOPED_TRACE(setter);
        std::vector<std::uint16_t> code;
        for (std::uint16_t cond = 0; cond < 14; ++cond)
            code.insert(code.end(), {setter, static_cast<std::uint16_t>(0xd000 | cond << 8),  // b<cond> over
                                     0x3501,                                                  // adds r5, #1
                                     0x006d});                                                // lsls r5, r5, #1
        code.insert(code.end(), {
                                    0x19c9,  // adds r1, r1, r7
                                    0x404a,  // eors r2, r1
                                    0x3c01,  // subs r4, #1
                                });
        code.push_back(static_cast<std::uint16_t>(0xd100 | (-static_cast<unsigned>(code.size() + 2) & 0xff)));  // bne 0
        code.push_back(0xe7fe);                                                                                 // b .
        run(thumbWords(code), true, kRounds * (code.size() - 1));
        if (HasFailure()) return;
    }
}

// From the 30th time round, a store rewrites the instruction in the middle
// of a run of data processing whose words the run's first instruction
// compares, after a setter whose C no one in the block read: the run goes
// to the handlers, and the stored addcs reads that C.
TEST_P(CpuTranslated, AStoreIntoARunAfterADeadSetterReadsTheSettersFlags) {
    pair_.each([](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xe2833001,  // add r3, r3, #1
                   0xe353001e,  // cmp r3, #30
                   0x05801000,  // streq r1, [r0]
                   0xe0966002,  // adds r6, r6, r2
                   0xe0377006,  // eors r7, r7, r6
                   0xe3a08002,  // mov r8, #2
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffff7,  // bne 0
                   0xeafffffe,  // b .
               });
        b.cpu.setReg(0, kRam + 0x14);
        b.cpu.setReg(1, 0x22899001);  // addcs r9, r9, #1
        b.cpu.setReg(2, 0x90000000);
        b.cpu.setReg(4, 40);
    });
    pair_.run(40 * 8 + 2);
    pair_.expectAlike();
    EXPECT_GT(pair_.translated.cpu.reg(9), 0u);
    EXPECT_LT(pair_.translated.cpu.reg(9), 11u);
}

// Forty hot blocks in a buffer that holds a few translations: it fills
// again and again, and each time what was translated is dropped.
TEST_P(CpuTranslated, AFullCodeBufferStartsAfreshAndRunsAlike) {
    std::vector<std::uint32_t> code;
    constexpr unsigned kBlocks = 40;
    for (unsigned k = 0; k < kBlocks; ++k)
        code.insert(code.end(), {0xe2811001, 0xea000001, 0, 0});  // add r1, r1, #1; b to the next block
    const auto back = static_cast<std::uint32_t>(-static_cast<std::int32_t>(4 * kBlocks + 3)) & 0xffffff;
    code.insert(code.end(), {0xe2544001, 0x1a000000 | back, 0xeafffffe});  // subs r4, r4, #1; bne 0; b .
    pair_.translated.cpu.setTranslation(true, 4096);
    pair_.each([&](BareCpu& b) {
        b.poke(b.ram, 0, code);
        b.cpu.setReg(4, 30);
    });
    pair_.run(30 * (2 * kBlocks + 2) + 2);
    pair_.expectAlike();
    EXPECT_EQ(pair_.translated.cpu.reg(1), 30 * kBlocks);
    EXPECT_EQ(pair_.translated.cpu.pc(), kRam + 16 * kBlocks + 8);
}

// The memory timing changes while a loop runs translated (the RAM's bus
// made wider, the costliest cycle as it was): between runs, and by a
// device's write in the loop, as by the memory controller's.  The cycles
// after it, the loop translated again by then, are charged as the
// interpreter charges them.
TEST(CpuTranslation, ATimingChangeIsChargedAsTheInterpreterChargesIt) {
    MemoryControllerSettings wide = MemoryControllerSettings::board();
    wide.bwscon = (wide.bwscon & ~(3u << 24)) | (2u << 24);  // bank 6, the RAM's: 32 bits
    const MemoryTiming after(wide);
    ASSERT_NE(MemoryTiming().fetch(kRam, false), after.fetch(kRam, false));
    ASSERT_EQ(MemoryTiming().maxCost(), after.maxCost());
    for (bool byDevice : {false, true}) {
        Pair pair(false);
        std::vector<std::unique_ptr<WriteHook>> devices;
        pair.each([&](BareCpu& b) {
            b.poke(b.ram, 0,
                   {
                       0xe2833001,  // add r3, r3, #1
                       0xe5975000,  // ldr r5, [r7]
                       0xe353001e,  // cmp r3, #30
                       0x05801000,  // streq r1, [r0]
                       0xe2544001,  // subs r4, r4, #1
                       0x1afffff9,  // bne 0
                       0xeafffffe,  // b .
                   });
            attachWriteHook(b, devices, [&b, after] { b.cpu.setMemoryTiming(after); });
            b.cpu.setReg(0, byDevice ? kDevice : kRam + 0x8000);
            b.cpu.setReg(4, 100);
            b.cpu.setReg(7, kRam + 0x8000);
        });
        if (byDevice) {
            pair.run(100 * 6 + 2);
        } else {
            pair.run(30 * 6);
            pair.each([&](BareCpu& b) { b.cpu.setMemoryTiming(after); });
            pair.run(70 * 6 + 2);
        }
        pair.expectAlike();
        EXPECT_EQ(pair.translated.cpu.pc(), kRam + 0x18);
    }
}

// A chained jump reads the next block's cycles at most as worked out when
// it was translated: after the costliest cycle grew, or a change to or
// from the flat timing, a loop across two blocks goes hot again and stops
// at every slice end where the interpreter stops.
TEST(CpuTranslation, AChainedLoopStopsAtEverySliceEndAfterATimingChange) {
    MemoryControllerSettings slowFlash = MemoryControllerSettings::board();
    slowFlash.bankcon[0] |= 7u << 8;  // bank 0, the vectors': the longest access time
    constexpr unsigned kMapped = 1u << MemoryTiming::bankOf(0) | 1u << MemoryTiming::bankOf(kRam);
    ASSERT_LT(MemoryTiming().maxCost(kMapped), MemoryTiming(slowFlash).maxCost(kMapped));
    const std::function<void(ArmInterpreter&, bool)> changes[] = {
        [&](ArmInterpreter& cpu, bool) { cpu.setMemoryTiming(MemoryTiming(slowFlash)); },
        [](ArmInterpreter& cpu, bool flat) { cpu.setFlatTiming(!flat); },
    };
    for (bool flat : {false, true})
        for (const auto& change : changes) {
            Pair pair(flat);
            pair.each([&](BareCpu& b) {
                b.poke(b.ram, 0, kLoopAcrossTwoBlocks);
                b.cpu.setReg(0, kRam + 0x8000);
                b.cpu.setReg(4, 100000);
            });
            pair.run(40 * 6);
            pair.each([&](BareCpu& b) { change(b.cpu, flat); });
            pair.run(40 * 6);
            for (std::uint64_t k = 0; k < 300; ++k) {
                pair.each([&](BareCpu& b) {
                    b.timing.setSliceEnd(b.timing.timeOfCycle(b.cpu.cycles() + 1000 + k));
                    EXPECT_EQ(b.cpu.run(UINT64_MAX), ArmInterpreter::Exit::SliceOver);
                });
                pair.expectAlike();
                if (testing::Test::HasFailure()) return;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Timings, CpuTranslated, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flat" : "DataSheet"; });

// Translations made before the translator was switched off and on again
// are not run.
TEST(CpuTranslation, SwitchingTranslationOffAndOnForgetsWhatWasTranslated) {
    BareCpu b;
    b.poke(b.ram, 0,
           {
               0xe2833001,  // add r3, r3, #1
               0xeafffffd,  // b 0
           });
    b.cpu.run(200);
    b.cpu.setTranslation(false);
    EXPECT_FALSE(b.cpu.translating());
    b.cpu.setTranslation(true);
    b.cpu.run(200);
    EXPECT_EQ(b.cpu.reg(3), 200u);
}

}  // namespace
}  // namespace emu
