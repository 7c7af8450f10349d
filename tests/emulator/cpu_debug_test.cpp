// What a debugger asks of the core: exactly one instruction per step, and
// every mode's registers read and written without disturbing the others.
#include <gtest/gtest.h>

#include <vector>

#include "bare_board.h"

namespace emu {
namespace {

constexpr std::uint32_t kCode = 0x0c001000;

// A few instructions in RAM, the core in SVC mode at the first one.
class CpuDebug : public ::testing::Test {
protected:
    CpuDebug() : cpu(b.board.cpu()) {}
    void load(const std::vector<std::uint32_t>& words) {
        for (std::size_t i = 0; i < words.size(); ++i)
            b.board.write32(kCode + 4 * static_cast<std::uint32_t>(i), words[i]);
        cpu.setCpsr(static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrI | kCpsrF);
        cpu.setPc(kCode);
    }
    std::uint64_t instructions() { return b.board.timing().instructions(); }

    BareBoard b;
    BoardCpu& cpu;
};

TEST_F(CpuDebug, AStepRunsOneInstructionWhateverTheBreakpointsAndLoops) {
    load({
        0xe3a00001,  // mov r0, #1
        0xe2800002,  // add r0, r0, #2
        0xe2500001,  // loop: subs r0, r0, #1
        0x1afffffd,  // bne loop
        0xef000000,  // swi 0
    });
    cpu.addBreakpoint(kCode);      // at PC: the step runs it
    cpu.addBreakpoint(kCode + 4);  // the next one: not run by the step
    int hooked = 0;                // a code hook runs with its own instruction
    cpu.addCodeHook(kCode + 4, [&] { ++hooked; });
    const std::uint64_t start = instructions();
    ASSERT_EQ(b.board.step().reason, RunResult::Reason::Stepped);
    EXPECT_EQ(hooked, 0);
    EXPECT_EQ(cpu.reg(0), 1u);
    EXPECT_EQ(cpu.pc(), kCode + 4);
    EXPECT_EQ(instructions(), start + 1);
    RunResult r = b.board.step();
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(r.address, kCode + 8);
    EXPECT_EQ(cpu.reg(0), 3u);
    // The countdown loop, one instruction at a time: no iteration skipped.
    const std::uint32_t pcs[] = {kCode + 12, kCode + 8, kCode + 12, kCode + 8, kCode + 12, kCode + 16};
    for (std::uint32_t pc : pcs) {
        ASSERT_EQ(b.board.step().reason, RunResult::Reason::Stepped);
        EXPECT_EQ(cpu.pc(), pc);
    }
    EXPECT_EQ(cpu.reg(0), 0u);
    EXPECT_EQ(instructions(), start + 8);
    // An exception's instruction ends at its vector, in its mode.
    b.board.step();
    EXPECT_EQ(cpu.pc(), 0x08u);
    EXPECT_EQ(cpu.mode(), CpuMode::Supervisor);
    EXPECT_EQ(cpu.reg(14), kCode + 20);
    EXPECT_EQ(instructions(), start + 9);
}

TEST_F(CpuDebug, AStepTakesAnEnabledInterruptBeforeItsInstruction) {
    load({0xe3a00001});                                                      // mov r0, #1
    cpu.setCpsr(static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrF);   // IRQ enabled
    b.write(InterruptController::kBase + InterruptController::INTCON, 0x5);  // non-vectored IRQ, FIQ off
    b.write(InterruptController::kBase + InterruptController::INTMSK, 0);
    const std::uint64_t start = instructions();
    b.board.intc().setPending(bitOf(InterruptSource::Eint0));
    b.board.step();
    EXPECT_EQ(cpu.mode(), CpuMode::Irq);
    EXPECT_EQ(cpu.reg(14), kCode + 4) << "the return address of the instruction not yet run";
    EXPECT_NE(cpu.pc(), 0x18u) << "the IRQ vector's instruction ran";
    EXPECT_NE(cpu.reg(0), 1u);
    EXPECT_EQ(instructions(), start + 1);
}

// Each mode's bank, written with a value of its own and read back, while
// the current mode (SVC) keeps its registers and its mode.
TEST_F(CpuDebug, EveryBankedRegisterIsReadAndWrittenWithoutSwitchingModes) {
    load({0xe1a00000});  // nop
    const CpuMode modes[] = {CpuMode::User,  CpuMode::Fiq,       CpuMode::Irq,   CpuMode::Supervisor,
                             CpuMode::Abort, CpuMode::Undefined, CpuMode::System};
    auto value = [](CpuMode m, int r) { return static_cast<std::uint32_t>(m) << 24 | static_cast<std::uint32_t>(r); };
    for (CpuMode m : modes)
        for (int r = 8; r <= 14; ++r) cpu.setBankedReg(m, r, value(m, r));
    const std::uint32_t svcCpsr = cpu.cpsr();
    for (CpuMode m : modes) {
        for (int r = 8; r <= 14; ++r) {
            // r8-r12: FIQ's own, else one bank, last written by System;
            // r13, r14: User and System share theirs.
            CpuMode owner = m;
            if (r <= 12 && m != CpuMode::Fiq) owner = CpuMode::System;
            if (r >= 13 && m == CpuMode::User) owner = CpuMode::System;
            EXPECT_EQ(cpu.bankedReg(m, r), value(owner, r)) << static_cast<int>(m) << " r" << r;
        }
    }
    EXPECT_EQ(cpu.cpsr(), svcCpsr);
    EXPECT_EQ(cpu.reg(13), value(CpuMode::Supervisor, 13));
    EXPECT_EQ(cpu.reg(8), value(CpuMode::System, 8));
    EXPECT_EQ(cpu.bankedSp(CpuMode::Irq), value(CpuMode::Irq, 13));

    for (CpuMode m : {CpuMode::Fiq, CpuMode::Irq, CpuMode::Supervisor, CpuMode::Abort, CpuMode::Undefined})
        cpu.setBankedSpsr(m, 0x10 | static_cast<std::uint32_t>(m) << 24);
    for (CpuMode m : {CpuMode::Fiq, CpuMode::Irq, CpuMode::Supervisor, CpuMode::Abort, CpuMode::Undefined})
        EXPECT_EQ(cpu.bankedSpsr(m), 0x10 | static_cast<std::uint32_t>(m) << 24) << static_cast<int>(m);
    EXPECT_EQ(cpu.spsr(), 0x10 | static_cast<std::uint32_t>(CpuMode::Supervisor) << 24);
    cpu.setBankedSpsr(CpuMode::User, 0x1234);  // User and System have none
    EXPECT_EQ(cpu.bankedSpsr(CpuMode::User), 0u);
    EXPECT_EQ(cpu.bankedSpsr(CpuMode::System), 0u);
    EXPECT_EQ(cpu.cpsr(), svcCpsr);
}

}  // namespace
}  // namespace emu
