// The board's start-up (sys_init), the dummy handlers' fatal stop, and the
// recovery of a main entered in an exception mode.
#include <gtest/gtest.h>

#include <functional>

#include "started_firmware.h"

namespace emu {
namespace {

using enum InterruptController::Register;
using enum Gpio::Register;
constexpr std::uint32_t kIntc = InterruptController::kBase;
constexpr std::uint32_t kFatal = 0x75;

// In slot order from VECTOR_SLOT_UNDEF, one word a slot, so an entry's place gives its address:
// IRQ, at index 5, stands 0x14 bytes in. From ADC on, the index less 7 is the interrupt source:
// TIMER3 at 17 is source 10, TS at 30 is source 23. Inserting or dropping a name shifts the slots
// checked after it. The null entry marks a slot that is not checked.
const char* const kSlots[] = {"UNDEF",  "SWI",    "PABORT",   "DABORT", nullptr,  "IRQ",   "FIQ",    "ADC",    "RTC",
                              "UTXD1",  "UTXD0",  "SIO",      "IIC",    "URXD1",  "URXD0", "TIMER5", "TIMER4", "TIMER3",
                              "TIMER2", "TIMER1", "TIMER0",   "UERR01", "WDT",    "BDMA1", "BDMA0",  "ZDMA1",  "ZDMA0",
                              "TICK",   "PB",     "ETHERNET", "TS",     "KEYPAD", "USB"};

// One started board serves the whole suite, so a test must leave it as the next expects it. The
// console test compares the full console text, so another test here that prints would break it.
class SysInit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fw = startedFirmware().release(); }
    static void TearDownTestSuite() { delete fw; }
    static std::uint32_t reg(std::uint32_t address) { return fw->board().bus().read(address, 4); }

    static Firmware* fw;
};
Firmware* SysInit::fw = nullptr;

TEST_F(SysInit, LeavesTheProcessorAndClocksAsTheSystemAssumes) {
    BoardCpu& cpu = fw->board().cpu();
    EXPECT_EQ(cpu.mode(), CpuMode::Supervisor);
    EXPECT_EQ(cpu.cpsr() & (kCpsrI | kCpsrF), kCpsrF) << "IRQs accepted, FIQs refused";
    EXPECT_EQ(fw->board().timing().mclk(), 64'000'000u);
    EXPECT_FALSE(fw->board().watchdog().enabled());
    EXPECT_FALSE(fw->board().intc().irqRequested());
}

// Every register of the board's set-up, as it reads back once sys_init has
// run, by the chip's register addresses.
struct RegisterValue {
    const char* name;
    std::uint32_t address;
    std::uint32_t value;
};

// INTMSK leaves bit 26, the global mask, clear while bits 25:0 shut the 26 sources, so opening a
// source later takes just its own bit. The FatalStop cases start from INTCON's 0x1 and change it
// to reach the IRQ and FIQ handlers.
const RegisterValue kSetUp[] = {
    {"WTCON", 0x01d30000, 0x0},                                            // watchdog off
    {"LOCKTIME", 0x01d8000c, 0xfff},     {"PLLCON", 0x01d80000, 0x38021},  // 64 MHz
    {"CLKSLOW", 0x01d80008, 0x8},        {"CLKCON", 0x01d80004, 0x7ff8},   // every block's clock
    {"SBUSCON", 0x01c40000, 0x8000001b}, {"SYSCFG", 0x01c00000, 0x0},      // no cache, no write buffer
    {"I_PMST", 0x01e00014, 0x1f1b},      {"I_PSLV", 0x01e00010, 0x1b1b1b1b}, {"INTMOD", 0x01e00008, 0x0},
    {"INTMSK", 0x01e0000c, 0x03ffffff},  // reads 0 in the unused bits 31:27
    {"INTCON", 0x01e00000, 0x1},         // vectored, IRQ on, FIQ off
    {"PCONA", 0x01d20000, 0xfe},         {"PCONB", 0x01d20008, 0x14f},       {"PCONC", 0x01d20010, 0x5ff555ff},
    {"PUPC", 0x01d20018, 0x94fb},        {"PCOND", 0x01d2001c, 0xaaaa},      {"PUPD", 0x01d20024, 0xff},
    {"PCONE", 0x01d20028, 0x255a9},      {"PUPE", 0x01d20030, 0xfb},         {"PCONF", 0x01d20034, 0x251a},
    {"PUPF", 0x01d2003c, 0x74},          {"PCONG", 0x01d20040, 0xf5ff},      {"PUPG", 0x01d20048, 0x30},
    {"SPUCR", 0x01d2004c, 0x7},          {"EXTINT", 0x01d20050, 0x22000220}, {"EXTINTPND", 0x01d20054, 0x0},
    {"UFCON0", 0x01d00008, 0x1},                                       // FIFOs on
    {"UMCON0", 0x01d0000c, 0x0},         {"ULCON0", 0x01d00000, 0x3},  // 8 data bits, no parity, 1 stop bit
    {"UBRDIV0", 0x01d00028, 0x22},       {"UCON0", 0x01d00004, 0x5},
};

TEST_F(SysInit, SetsEveryRegisterOfTheBoardsSetUp) {
    for (const RegisterValue& r : kSetUp) EXPECT_EQ(reg(r.address), r.value) << r.name;
}

TEST_F(SysInit, PutsADummyHandlerInEverySlotButReset) {
    EXPECT_EQ(fw->read32(VECTOR_TABLE), 0u) << "pISR_RESET left as found";
    for (std::uint32_t i = 0; i < std::size(kSlots); ++i) {
        if (!kSlots[i]) continue;
        std::string handler = std::string("isr_") + kSlots[i] + "_dummy";
        EXPECT_EQ(fw->read32(VECTOR_SLOT_UNDEF + 4 * i), fw->address(handler)) << handler;
    }
}

TEST_F(SysInit, BlanksTheDigitDarkensTheLedsAndReadiesTheConsole) {
    EXPECT_TRUE(fw->board().segs().blank());
    EXPECT_FALSE(fw->board().leds().left());
    EXPECT_FALSE(fw->board().leds().right());
    ASSERT_TRUE(fw->call("uart0_puts", {Arg::text("consola lista")}).returned);
    // Characters may still be on their way out when uart0_puts returns; the 2 ms let them arrive
    // before the comparison.
    fw->idle(milliseconds(2));
    EXPECT_EQ(fw->console(), "consola lista");
}

// An unexpected exception or interrupt: the handler's message on the
// console, the three bars, and a stop.
struct FatalCase {
    const char* handler;
    std::function<void(Firmware&)> cause;
    const char* fault = nullptr;  // the guest error the cause provokes, if any
};

// Copies the instruction words to scratch RAM one after another and points the PC at the first;
// nothing executes until the caller runs the board. No end is added, so the code must not run past
// its last word: the sequences used here raise an exception there.
void runFrom(Firmware& fw, std::vector<std::uint32_t> code) {
    for (std::size_t i = 0; i < code.size(); ++i) fw.write32(kScratch + 4 * static_cast<std::uint32_t>(i), code[i]);
    fw.board().cpu().setPc(kScratch);
}

// source is a bit and not a number: timer 3 is 1u << 10, while a plain 10 would open sources 1 and
// 3. A set bit in INTMSK shuts a source, and the read before the write keeps the others as they
// were.
void unmask(Firmware& fw, std::uint32_t source) {
    std::uint32_t mask = fw.board().bus().read(kIntc + INTMSK, 4);
    fw.board().bus().write(kIntc + INTMSK, mask & ~source, 4);
}

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.handler; }

class FatalStop : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalStop, ReportsTheHandlerShowsThreeBarsAndHangs) {
    auto fw = startedFirmware();
    // Has to come before the cause: the strict board fails the test on a guest error that was not
    // announced.
    if (GetParam().fault) fw->board().log().expectFault(GetParam().fault);
    GetParam().cause(*fw);
    fw->run(milliseconds(10));
    std::string expected = std::string("\n\n*** ERROR FATAL: ejecutando ") + GetParam().handler;
    EXPECT_EQ(fw->console(), expected);
    EXPECT_EQ(fw->board().segs().latch(), kFatal);
    std::string where = fw->board().describe(fw->board().cpu().pc());
    EXPECT_EQ(where.rfind("sys_fatal", 0), 0u) << where;
    fw->run(milliseconds(10));
    EXPECT_EQ(fw->console(), expected) << "nothing runs again";
}

// The last three cases share one event, timer 3 running out, and differ in the controller's
// set-up: vectored it lands in TIMER3's own slot, non-vectored in the IRQ slot, and routed as FIQ
// in the FIQ slot. The timeout of 10 ticks of 100 us ends after 1 ms, well inside the 10 ms run.
INSTANTIATE_TEST_SUITE_P(
    Causes, FatalStop,
    ::testing::Values(FatalCase{"isr_SWI_dummy", [](Firmware& fw) { runFrom(fw, {0xef000000}); }},  // swi 0
                      FatalCase{"isr_UNDEF_dummy", [](Firmware& fw) { runFrom(fw, {0xe7f000f0}); },
                                "undefined instruction"},
                      // mov r0, #0x30000000; ldr r0, [r0]: nothing answers there.
                      FatalCase{"isr_DABORT_dummy",
                                [](Firmware& fw) {
                                    runFrom(fw, {0xe3a00203, 0xe5900000});
                                },
                                "no memory at 0x30000000"},
                      FatalCase{"isr_PABORT_dummy", [](Firmware& fw) { fw.board().cpu().setPc(0x30000000); },
                                "no memory at 0x30000000"},
                      FatalCase{"isr_TIMER3_dummy",
                                [](Firmware& fw) {
                                    unmask(fw, 1u << 10);
                                    fw.call("timer3_start_timeout", {10});
                                }},
                      FatalCase{"isr_IRQ_dummy",
                                [](Firmware& fw) {
                                    // Start-up leaves 0x1; bit 2 is added. TIMER3's dummy is still
                                    // installed, so the IRQ handler's message proves that the
                                    // timer's own slot was bypassed.
                                    fw.board().bus().write(kIntc + INTCON, 0x5, 4);  // non-vectored IRQs
                                    unmask(fw, 1u << 10);
                                    fw.call("timer3_start_timeout", {10});
                                }},
                      FatalCase{"isr_FIQ_dummy",
                                [](Firmware& fw) {
                                    // Four things have to agree for an FIQ: INTMOD routes source
                                    // 10 to it, INTCON opens the line, the core's F bit, set since
                                    // start-up, is cleared, and INTMSK lets the source through.
                                    fw.board().bus().write(kIntc + INTMOD, 1u << 10, 4);
                                    fw.board().bus().write(kIntc + INTCON, 0x0, 4);  // FIQ line on
                                    BoardCpu& cpu = fw.board().cpu();
                                    cpu.setCpsr(cpu.cpsr() & ~kCpsrF);
                                    unmask(fw, 1u << 10);
                                    fw.call("timer3_start_timeout", {10});
                                }}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.handler); });

// main entered in an exception mode: sys_init moves the calls to the SVC
// stack and returns into main in SVC mode.
struct ModeCase {
    const char* name;
    CpuMode mode;
    std::uint32_t top;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class Recovery : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Recovery, MovesTheCallsToTheSvcStackAndReturnsIntoMain) {
    const ModeCase& c = GetParam();
    // How far the frames move. An sp of top - n in the old mode becomes STACK_SVC - n, and
    // unsigned arithmetic keeps that right even if top lies below STACK_SVC.
    const std::uint32_t distance = c.top - STACK_SVC;
    FirmwareOptions o;
    o.startMode = c.mode;
    Firmware fw(o);
    BoardCpu& cpu = fw.board().cpu();

    // At sys_init's entry: where it returns, main's sp and fp, and marked
    // callee-saved registers (r8 to r10 are banked in FIQ mode).
    CallSite entry{};
    std::uint32_t mainFp = 0;
    // The hook runs on entry to sys_init, before it can switch stacks, so it sees main's frame
    // where it was built. r11 is recorded but not marked: it is main's frame pointer, which has to
    // be moved and not just preserved. r4 gets 0xa0000004 and r10 gets 0xa000000a, so a swapped
    // pair would show.
    int hook = fw.observe("sys_init", [&](const CallSite& s) {
        entry = s;
        mainFp = cpu.reg(11);
        for (int r = 4; r <= 10; ++r) cpu.setReg(r, 0xa0000000u + static_cast<std::uint32_t>(r));
    });
    ASSERT_EQ(fw.runUntil("show_sys_info", milliseconds(100)).reason, RunResult::Reason::Breakpoint);
    fw.remove(hook);
    EXPECT_LT(entry.sp, c.top) << "main's frame on the mode's own stack";
    EXPECT_GT(entry.sp, c.top - 0x100);
    EXPECT_EQ(cpu.mode(), CpuMode::Supervisor);
    EXPECT_LT(cpu.reg(13), static_cast<std::uint32_t>(STACK_SVC));
    EXPECT_GT(cpu.reg(13), static_cast<std::uint32_t>(STACK_USR));
    EXPECT_EQ(cpu.bankedSp(c.mode), c.top) << "the mode's stack starts empty again";

    cpu.addBreakpoint(entry.returnAddress);
    RunResult r = fw.board().runFor(milliseconds(10));
    ASSERT_EQ(r.reason, RunResult::Reason::Breakpoint);
    ASSERT_EQ(r.address, entry.returnAddress) << "sys_init returned into main";
    EXPECT_EQ(cpu.mode(), CpuMode::Supervisor);
    EXPECT_EQ(cpu.reg(13), entry.sp - distance);
    EXPECT_EQ(cpu.reg(11), mainFp - distance);
    for (int reg = 4; reg <= 10; ++reg) EXPECT_EQ(cpu.reg(reg), 0xa0000000u + static_cast<std::uint32_t>(reg)) << reg;
    // The word under the frame pointer holds main's return address. Reading it through the old and
    // the new fp compares the original with its copy; were it lost, main could not return.
    EXPECT_EQ(fw.read32(cpu.reg(11) - 4), fw.read32(mainFp - 4)) << "main's return address moved with its record";
}

INSTANTIATE_TEST_SUITE_P(Modes, Recovery,
                         ::testing::Values(ModeCase{"Irq", CpuMode::Irq, STACK_IRQ},
                                           ModeCase{"Fiq", CpuMode::Fiq, STACK_FIQ},
                                           ModeCase{"Abort", CpuMode::Abort, STACK_ABT},
                                           ModeCase{"Undefined", CpuMode::Undefined, STACK_UND}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// User and System mode share one set of registers and have no SPSR; for them the test expects a
// halt in sys_recovery instead of a move to the SVC stack.
class UnrecoverableMode : public ::testing::TestWithParam<CpuMode> {};

TEST_P(UnrecoverableMode, StopsBeforeTheClocksAreSet) {
    FirmwareOptions o;
    o.startMode = GetParam();
    Firmware fw(o);
    EXPECT_EQ(fw.runUntil("show_sys_info", milliseconds(20)).reason, RunResult::Reason::TimeReached);
    std::string where = fw.board().describe(fw.board().cpu().pc());
    EXPECT_EQ(where.rfind("sys_recovery", 0), 0u) << where;
    // The clock the board has before sys_init programs the PLL; 64 MHz would mean that the stop
    // came too late.
    EXPECT_EQ(fw.board().timing().mclk(), 51'200'000u);
    EXPECT_EQ(fw.console(), "");
    EXPECT_FALSE(fw.board().watchdog().enabled()) << "switched off first";
}

INSTANTIATE_TEST_SUITE_P(Modes, UnrecoverableMode, ::testing::Values(CpuMode::User, CpuMode::System));

TEST(Sleep, IdlesUntilAnInterruptRequest) {
    auto fw = startedFirmware();
    HostHandler handler(*fw, 13);
    ASSERT_TRUE(fw->call("timer0_open_ms", {handler.address(), 5, 0}).returned);
    std::uint64_t before = fw->board().timing().instructions();
    CallResult r = fw->call("sleep", {}, milliseconds(20));
    ASSERT_TRUE(r.returned) << "woken by the timer-0 interrupt";
    ASSERT_EQ(handler.entries.size(), 1u);
    EXPECT_NEAR(toMilliseconds(r.duration), 5.0, 0.01);
    // Waiting in a loop for 5 ms at 64 MHz would fill some 320000 clock cycles with instructions,
    // so a count under 200 rules out a busy wait.
    EXPECT_LT(fw->board().timing().instructions() - before, 200u) << "the core stood still meanwhile";
}

// With every source masked (as after sys_init, nothing opened) sleep would
// never return on the board: the board says so instead of idling silently.
TEST(Sleep, WithNothingToWakeItIsAGuestError) {
    auto fw = startedFirmware();
    fw->board().log().expectFault("nothing can wake the core");
    CallResult r = fw->call("sleep", {}, milliseconds(20));
    EXPECT_FALSE(r.returned);
    EXPECT_TRUE(fw->board().log().contains("IDLE entered with every interrupt masked"));
}

}  // namespace
}  // namespace emu
