// Exception entry and return on the emulated core, through handlers of the
// probe program compiled with the interrupt attribute.
#include <gtest/gtest.h>

#include "board/bootrom/layout.h"
#include "probe_firmware.h"

namespace emu {
namespace {

// Interrupt lines driven by the test: a request stays up until the probe's
// handler has counted it.
class TestLines : public InterruptLines {
public:
    // The counter's address is looked up once here, while its value is read from emulated memory
    // on each query. The Firmware is held by reference and must outlive this object.
    TestLines(Firmware& fw, const char* counter, std::uint32_t vector)
        : fw_(fw), counter_(fw.address(counter)), vector_(vector) {}
    // A level, not a pulse: with wanted at 3 the line is up for counts 0, 1 and 2, and drops once
    // the handler stores 3. No acknowledge from the program is needed.
    bool irqRequested() const override { return irq && fw_.read32(counter_) < wanted; }
    bool fiqRequested() const override { return fiq && fw_.read32(counter_) < wanted; }
    std::uint32_t irqVector() const override { return vector_; }

    bool irq = false;
    bool fiq = false;
    std::uint32_t wanted = 1;

private:
    Firmware& fw_;
    std::uint32_t counter_;
    std::uint32_t vector_;
};

class CpuExceptions : public ::testing::Test {
protected:
    // Handlers go in before each test body. EXPECT rather than ASSERT, since a constructor cannot
    // use the latter's return statement.
    CpuExceptions() : fw(probe()) { EXPECT_TRUE(fw.call("install_handlers").returned); }
    std::uint32_t counter(const char* name) { return fw.read32(fw.address(name)); }

    Firmware fw;
};

TEST_F(CpuExceptions, SwiEntersSupervisorHandlerAndReturnsPastTheInstruction) {
    CallResult r = fw.call("trigger_swi");
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value, 1u);
}

TEST_F(CpuExceptions, UndefinedInstructionReturnsToTheNextInstruction) {
    CallResult r = fw.call("trigger_undefined");
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value, 1u);
    EXPECT_TRUE(fw.board().log().contains("undefined instruction at trigger_undefined"));
}

TEST_F(CpuExceptions, UnmappedReadIsADataAbortWithLrEightPastTheAccess) {
    CallResult r = fw.call("read_unmapped");
    ASSERT_TRUE(r.returned);
    EXPECT_GE(counter("abort_count"), 1u);
    // The handler records LR at entry: 8 past the faulting load.
    std::uint32_t load = counter("abort_return") - 8;
    // The recorded LR less 8 must fall inside the function's own code, from its address up to its
    // symbol size.
    EXPECT_GE(load, fw.address("read_unmapped"));
    EXPECT_LT(load, fw.address("read_unmapped") + fw.elf().symbol("read_unmapped").size);
    // The mask keeps bits 27:26 (01, a single transfer), bit 22 (clear, a word) and bit 20 (set, a
    // load).
    EXPECT_EQ(fw.read32(load) & 0x0c500000, 0x04100000u) << "an LDR of a word";
    EXPECT_TRUE(fw.board().log().contains("data abort: no memory at 0x30000000 from read_unmapped"));
}

TEST_F(CpuExceptions, IrqIsTakenOnlyWhileCpsrAllowsIt) {
    TestLines lines(fw, "irq_count", 0x18);
    lines.irq = true;
    fw.board().setInterruptLines(&lines);
    // Boot leaves I set: the request waits.
    ASSERT_TRUE(fw.call("spin", {2000}).returned);
    EXPECT_EQ(counter("irq_count"), 0u);

    ASSERT_TRUE(fw.call("enable_interrupts").returned);
    CallResult r = fw.call("spin", {2000});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value, 1u);
    // The handler saw the interrupted SVC-mode CPSR with I clear.
    EXPECT_EQ(counter("irq_spsr") & 0xdf, 0x13u);
    // The board was given a pointer to a local, so it is detached before that local goes out of
    // scope.
    fw.board().setInterruptLines(nullptr);
}

TEST_F(CpuExceptions, VectoredIrqGoesThroughTheSourceSlotAndBanksRegisters) {
    // Source 23 (EINT2): the boot ROM's vector for it jumps through its slot.
    TestLines lines(fw, "irq_count", BOOTROM_SOURCE_VECTOR(23));
    lines.irq = true;
    // The line stays up after the first two returns, so the handler is entered again each time
    // until the count is 3.
    lines.wanted = 3;
    fw.board().setInterruptLines(&lines);
    ASSERT_TRUE(fw.call("enable_interrupts").returned);
    // Taken before the interrupts, to show below that they leave the SVC stack pointer as it was.
    std::uint32_t svcSp = fw.board().cpu().reg(13);
    CallResult r = fw.call("spin", {5000});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value, 3u);
    EXPECT_EQ(fw.board().cpu().mode(), CpuMode::Supervisor);
    EXPECT_EQ(fw.board().cpu().reg(13), svcSp);
    // Back at the top of its stack: each handler entry popped all it pushed.
    EXPECT_EQ(fw.board().cpu().bankedSp(CpuMode::Irq), static_cast<std::uint32_t>(STACK_IRQ));
    fw.board().setInterruptLines(nullptr);
}

TEST_F(CpuExceptions, FiqMasksBothLinesAndReturns) {
    // The vector given here serves irqVector() alone, and irq stays false in this test.
    TestLines lines(fw, "fiq_count", 0x18);
    lines.fiq = true;
    fw.board().setInterruptLines(&lines);
    ASSERT_TRUE(fw.call("enable_interrupts").returned);
    ASSERT_TRUE(fw.call("spin", {1000}).returned);
    EXPECT_EQ(counter("fiq_count"), 1u);
    fw.board().setInterruptLines(nullptr);
}

struct ModeCase {
    CpuMode mode;
    std::uint32_t stackTop;
};

class StartMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(StartMode, BootRomEntersMainInTheRequestedModeOnItsStack) {
    FirmwareOptions o = probe();
    o.startMode = GetParam().mode;
    Firmware fw(o);
    EXPECT_EQ(fw.board().cpu().mode(), GetParam().mode);
    // reg(13) reads the bank of the current mode, so this checks the stack of the mode just
    // entered.
    EXPECT_EQ(fw.board().cpu().reg(13), GetParam().stackTop);
    EXPECT_EQ(fw.board().cpu().cpsr() & (kCpsrI | kCpsrF), kCpsrI | kCpsrF);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartMode,
                         ::testing::Values(ModeCase{CpuMode::Supervisor, STACK_SVC}, ModeCase{CpuMode::Irq, STACK_IRQ},
                                           ModeCase{CpuMode::Fiq, STACK_FIQ}, ModeCase{CpuMode::Abort, STACK_ABT},
                                           ModeCase{CpuMode::Undefined, STACK_UND},
                                           ModeCase{CpuMode::User, STACK_USR}));

TEST(Determinism, SameProgramSameInstructionCountAndState) {
    // Each run builds its own Firmware, so no state carries over from the first to the second.
    auto runOnce = [] {
        Firmware fw(probe());
        fw.run(milliseconds(20));
        return std::make_pair(fw.board().timing().instructions(), fw.read32(fw.address("loop_counter")));
    };
    auto a = runOnce();
    auto b = runOnce();
    EXPECT_EQ(a, b);
    // Two runs that executed nothing would also compare equal.
    EXPECT_GT(a.first, 0u);
}

}  // namespace
}  // namespace emu
