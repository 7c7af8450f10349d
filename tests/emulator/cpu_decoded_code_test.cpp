// The core's decoded blocks: code that changes runs as memory holds it, and
// a block run without checks ends a run at exactly the instruction an
// instruction-at-a-time run ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bare_cpu.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {
namespace {

constexpr std::uint32_t kMovR2_2 = 0xe3a02002;  // mov r2, #2

// str r1, [r0]; add r3, r3, #1; mov r2, #2; b 0: the store rewrites the
// mov after it, in the block being run.
TEST(CpuDecodedCode, AStoreIntoTheRunningBlockRunsTheStoredInstruction) {
    BareCpu b({0xe5801000, 0xe2833001, kMovR2_2, 0xeafffffb});
    b.cpu.setReg(0, kRam + 8);
    b.cpu.setReg(1, kMovR2_2);
    ASSERT_EQ(b.cpu.run(4), ArmInterpreter::Exit::Stopped);  // once round, decoded as it is
    EXPECT_EQ(b.cpu.reg(2), 2u);
    b.cpu.setReg(1, 0xe3a02005);  // mov r2, #5
    b.cpu.run(3);
    EXPECT_EQ(b.cpu.reg(2), 5u);
    EXPECT_EQ(b.cpu.reg(3), 2u);
}

TEST(CpuDecodedCode, CodeTheHostRewritesBetweenRunsRunsAsRewritten) {
    BareCpu b({kMovR2_2, 0xeafffffd});  // mov r2, #2; b 0
    b.cpu.run(6);
    EXPECT_EQ(b.cpu.reg(2), 2u);
    b.poke(0, {0xe3a02009});  // mov r2, #9
    b.cpu.run(1);
    EXPECT_EQ(b.cpu.reg(2), 9u);
}

// A loop of loads, stores, a multiply and transfers of several registers,
// 20 times round.
const std::vector<std::uint32_t> kMixedLoop = {
    0xe5905000,  // ldr r5, [r0]
    0xe0855001,  // add r5, r5, r1
    0xe5805004,  // str r5, [r0, #4]
    0xe0060195,  // mul r6, r5, r1
    0xe92d000e,  // stmdb sp!, {r1-r3}
    0xe8bd000e,  // ldmia sp!, {r1-r3}
    0xe2544001,  // subs r4, r4, #1
    0x1afffff7,  // bne 0
    0xeafffffe,  // b .
};

// The same work in one block that goes on past conditional instructions:
// a forward branch taken every other time round, transfers that run only
// when it is not, and a conditional write of PC that loops back.
const std::vector<std::uint32_t> kConditionalLoop = {
    0xe5905000,  // ldr r5, [r0]
    0xe0855001,  // add r5, r5, r1
    0xe3140001,  // tst r4, #1
    0x1a000001,  // bne 0x18
    0xe5805004,  // str r5, [r0, #4]
    0xe0060195,  // mul r6, r5, r1
    0x092d000e,  // stmeqdb sp!, {r1-r3}
    0x08bd000e,  // ldmeqia sp!, {r1-r3}
    0xe2544001,  // subs r4, r4, #1
    0x11a0f007,  // movne pc, r7
    0xeafffffe,  // b .
};

void startLoop(BareCpu& b) {
    b.cpu.setReg(0, kRam + 0x1000);
    b.cpu.setReg(1, 3);
    b.cpu.setReg(4, 20);
    b.cpu.setReg(7, kRam);
    b.cpu.setReg(13, kRam + 0x8000);
}

struct Step {
    std::uint64_t cycles;
    CpuState state;
};

// The loop one instruction at a time: the cycles and state after each,
// until it has run its final b . 5 times.
std::vector<Step> stepped(const std::vector<std::uint32_t>& loop, void (*start)(BareCpu&) = startLoop) {
    BareCpu b(loop);
    start(b);
    const std::uint32_t end = kRam + 4 * static_cast<std::uint32_t>(loop.size() - 1);
    std::vector<Step> steps;
    for (int atEnd = 0; atEnd < 5 && steps.size() < 1000;) {
        if (b.cpu.pc() == end) ++atEnd;
        b.cpu.run(1);
        steps.push_back({b.cpu.cycles(), b.cpu.state()});
    }
    EXPECT_EQ(b.cpu.reg(4), 0u) << "the loop ran out";
    return steps;
}

void expectState(const ArmInterpreter& cpu, const Step& step, std::size_t index) {
    EXPECT_EQ(cpu.cycles(), step.cycles) << "after " << index + 1;
    EXPECT_EQ(std::memcmp(&cpu.state(), &step.state, sizeof(CpuState)), 0) << "after " << index + 1;
}

struct Loop {
    const char* name;
    std::vector<std::uint32_t> code;
};

std::ostream& operator<<(std::ostream& out, const Loop& loop) { return out << loop.name; }

class CpuDecodedLoop : public testing::TestWithParam<Loop> {};

TEST_P(CpuDecodedLoop, ACountedRunEndsAtItsCountAsSingleStepsDo) {
    const std::vector<Step> steps = stepped(GetParam().code);
    for (std::size_t n = 1; n <= steps.size(); ++n) {
        BareCpu b(GetParam().code);
        startLoop(b);
        ASSERT_EQ(b.cpu.run(n), ArmInterpreter::Exit::Stopped);
        EXPECT_EQ(b.cpu.instructions(), n);
        expectState(b.cpu, steps[n - 1], n - 1);
    }
}

// The loop in slices that end at every `stride`th cycle: each ends at the
// first instruction that reaches its limit, as single steps say.
void expectSlicesToEndAsSingleStepsDo(const std::vector<std::uint32_t>& code, void (*start)(BareCpu&),
                                      std::uint64_t stride) {
    const std::vector<Step> steps = stepped(code, start);
    for (std::uint64_t cycle = 1; cycle <= steps.back().cycles; cycle += stride) {
        BareCpu b(code);
        start(b);
        b.timing.setSliceEnd(b.timing.timeOfCycle(cycle));
        const std::uint64_t limit = b.timing.cyclesLeftInSlice();  // the clock's rounding
        if (limit > steps.back().cycles) break;
        ASSERT_EQ(b.cpu.run(), ArmInterpreter::Exit::SliceOver);
        std::size_t i = 0;
        while (steps[i].cycles < limit) ++i;
        ASSERT_EQ(b.cpu.instructions(), i + 1) << "limit " << limit;
        expectState(b.cpu, steps[i], i);
    }
}

TEST_P(CpuDecodedLoop, ASliceEndsAtTheFirstInstructionThatReachesItsLimit) {
    expectSlicesToEndAsSingleStepsDo(GetParam().code, startLoop, 1);
}

INSTANTIATE_TEST_SUITE_P(Loops, CpuDecodedLoop,
                         testing::Values(Loop{"Mixed", kMixedLoop}, Loop{"Conditional", kConditionalLoop}),
                         [](const testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

// Lists of ten words loaded from and stored to bank 1, which is mapped
// after the core has worked out its blocks' cycles at most from the banks
// that held memory then: 8 bits wide with the board's 14 wait states, the
// costliest bank, whose accesses make nearly all of the loop's cycles.
const std::vector<std::uint32_t> kSlowListLoop = {
    0xe8901f6e,  // ldmia r0, {r1-r3, r5, r6, r8-r12}
    0xe8801f6e,  // stmia r0, {r1-r3, r5, r6, r8-r12}
    0xe2544001,  // subs r4, r4, #1
    0x1afffffb,  // bne 0
    0xeafffffe,  // b .
};
constexpr std::uint32_t kSlowBank = 0x02000000;
std::vector<std::uint8_t> slowBank(1u << 16);

void startLoopInTheSlowBank(BareCpu& b) {
    std::fill(slowBank.begin(), slowBank.end(), 0);
    b.cpu.mapMemory(kSlowBank, slowBank.data(), static_cast<std::uint32_t>(slowBank.size()), true);
    startLoop(b);
    b.cpu.setReg(0, kSlowBank + 0x1000);
}

TEST(CpuDecodedCode, ASliceEndsAtItsLimitWithDataInABankMappedLater) {
    expectSlicesToEndAsSingleStepsDo(kSlowListLoop, startLoopInTheSlowBank, 11);
}

TEST(CpuDecodedCode, AHookInsideABlockStopsTheRunBeforeIt) {
    BareCpu b(kMixedLoop);
    startLoop(b);
    b.cpu.addHook(kRam + 0x10);  // the stmdb, in the middle of the loop's block
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(b.cpu.run(), ArmInterpreter::Exit::Hook);
        EXPECT_EQ(b.cpu.pc(), kRam + 0x10);
        EXPECT_EQ(b.cpu.reg(4), 20u - round);
    }
    b.cpu.removeHook(kRam + 0x10);
    b.cpu.addHook(kRam + 0x20);  // the b . after the loop
    ASSERT_EQ(b.cpu.run(), ArmInterpreter::Exit::Hook);
    EXPECT_EQ(b.cpu.reg(4), 0u);
}

}  // namespace
}  // namespace emu
