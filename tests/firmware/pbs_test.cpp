// The push-button driver against the board's buttons: scan priorities, the
// debounced reads in virtual time (with and without contact bounce), the
// stopwatch and timeout reads, and the application's handler on the
// buttons' shared interrupt line.
#include <gtest/gtest.h>

#include "firmware_mutant.h"
#include "input_driver_test.h"

namespace emu {
namespace {

using enum Gpio::Register;
using enum InterruptController::Register;
constexpr std::uint32_t kGpio = Gpio::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;
constexpr std::uint32_t kLeft = 0x40, kRight = 0x80, kFailure = 0xff, kTimeout = 0xfe;
constexpr int kLinePb = 21;  // EINT4/5/6/7
constexpr std::uint32_t kLine = 1u << kLinePb;
constexpr std::uint32_t kGlobal = 1u << 26;

class PushButtonsTest : public InputDriverTest {
protected:
    static void SetUpTestSuite() { startFirmware({"pbs_init"}); }
    void TearDown() override {
        buttons().setBounce(0);
        buttons().set(Button::Left, false);
        buttons().set(Button::Right, false);
    }

    static PushButtons& buttons() { return fw->board().buttons(); }
};

TEST_F(PushButtonsTest, ScanAndLevelGiveTheLeftButtonPriority) {
    struct Case {
        bool left, right;
        std::uint32_t scan, pressed;
    };
    for (const Case& c : {Case{false, false, kFailure, 0}, Case{true, false, kLeft, 1}, Case{false, true, kRight, 1},
                          Case{true, true, kLeft, 1}}) {
        buttons().set(Button::Left, c.left);
        buttons().set(Button::Right, c.right);
        EXPECT_EQ(call("pb_scan").value, c.scan) << c.left << c.right;
        EXPECT_EQ(call("pb_pressed").value, c.pressed) << c.left << c.right;
    }
}

// Press at 10 ms, scan 30 ms later, release at 210 ms, return 100 ms later.
// The buttons only pull their pins low: released, the pull-ups make them 1.
// With PUPG switching those pull-ups off (a wrong board start-up) the pins
// float, and a level test sees buttons that nobody holds.
TEST_F(PushButtonsTest, ReleasedButtonsReadUpOnlyThroughTheirPullUps) {
    auto downs = [&] {
        int n = 0;
        for (int i = 0; i < 16; ++i) {
            n += static_cast<int>(call("pb_pressed").value);
            setReg(kGpio + PDATG, reg(kGpio + PDATG));  // a write: what floats may change
        }
        return n;
    };
    const std::uint32_t pupg = reg(kGpio + PUPG);
    EXPECT_EQ(pupg & 0xc0, 0u) << "the board start-up leaves PG6 and PG7 pulled up";
    EXPECT_EQ(downs(), 0);
    setReg(kGpio + PUPG, pupg | 0xc0);
    EXPECT_GT(downs(), 0) << "floating button pins";
    setReg(kGpio + PUPG, pupg);
    setReg(kGpio + EXTINTPND, 0xf);  // the floating pins' edges
    setReg(kIntc + I_ISPC, kLine);
}

TEST_F(PushButtonsTest, GetcharScans30msAfterThePressAndReturns100msAfterTheRelease) {
    struct Case {
        bool left, right;
        std::uint32_t code;
    };
    for (const Case& c : {Case{true, false, kLeft}, Case{false, true, kRight}, Case{true, true, kLeft}}) {
        InputSchedule in = inputsFromNow(*fw);
        if (c.left) in.pressButton(milliseconds(10), Button::Left, milliseconds(200));
        if (c.right) in.pressButton(milliseconds(10), Button::Right, milliseconds(200));
        VirtualTime start = fw->now();
        std::vector<VirtualTime> scans;
        int h = fw->observe("pb_scan", [&](const CallSite& s) { scans.push_back(s.time - start); });
        CallResult r = call("pb_getchar");
        fw->remove(h);
        EXPECT_EQ(r.value, c.code);
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_NEAR(toMilliseconds(scans[0]), 40, 0.1);
        EXPECT_NEAR(toMilliseconds(r.duration), 310, 0.2);
    }
}

TEST_F(PushButtonsTest, APressOverWithinTheDebounceDelayReadsAsFailure) {
    InputSchedule in = inputsFromNow(*fw);
    in.pressButton(milliseconds(10), Button::Right, milliseconds(10));
    CallResult r = call("pb_getchar");
    EXPECT_EQ(r.value, kFailure);
    EXPECT_NEAR(toMilliseconds(r.duration), 140, 0.2);  // 10 + 30, then 100 after the release seen
}

// Each press bounces three falling edges and the release two more; the
// debounced read takes each press once.
TEST_F(PushButtonsTest, BouncingPressesAreReadOnceEach) {
    buttons().setBounce(milliseconds(3));
    InputSchedule in = inputsFromNow(*fw);
    in.pressButton(milliseconds(10), Button::Left, milliseconds(80));
    in.pressButton(milliseconds(400), Button::Right, milliseconds(80));
    VirtualTime start = fw->now();
    EXPECT_EQ(call("pb_getchar").value, kLeft);
    CallResult second = call("pb_getchar");
    EXPECT_EQ(second.value, kRight);
    EXPECT_NEAR(toMilliseconds(fw->now() - start), 580, 0.5);
}

TEST_F(PushButtonsTest, GetchartimeReportsTheTimeHeldUpTo6553ms) {
    struct Case {
        VirtualTime held;
        std::uint32_t ms;
    };
    for (const Case& c : {Case{milliseconds(500), 500}, Case{milliseconds(45), 45}, Case{seconds(7), 6553}}) {
        InputSchedule in = inputsFromNow(*fw);
        in.pressButton(milliseconds(5), Button::Left, c.held);
        CallResult r = call("pb_getchartime", {shortArg()});
        EXPECT_EQ(r.value, kLeft);
        EXPECT_NEAR(u16(r.buffers[0]), c.ms, 1) << toMilliseconds(c.held);
        EXPECT_NEAR(toMilliseconds(r.duration), 5 + toMilliseconds(c.held) + 100, 0.5);
    }
}

TEST_F(PushButtonsTest, TimeoutGetcharGivesUpOnlyWhileWaitingForThePress) {
    forEachTimeoutCase(
        *fw, [](bool down) { buttons().set(Button::Left, down); },
        [](const TimeoutCase& c) {
            CallResult r = call("pb_timeout_getchar", {c.ms});
            EXPECT_EQ(r.value, c.taken ? kLeft : kTimeout);
            return r;
        });
}

// Stale flags of all four external interrupts 4 to 7: the buttons' from
// presses while the line was masked, EINT4's from PG4 taken into its
// interrupt function for a moment.
void makeStaleFlags(Firmware& fw) {
    auto& bus = fw.board().bus();
    const std::uint32_t pcong = bus.read(kGpio + PCONG, 4), extint = bus.read(kGpio + EXTINT, 4);
    bus.write(kGpio + PCONG, pcong | 0x300, 4);                    // PG4 as EINT4
    bus.write(kGpio + EXTINT, (extint & ~0x70000u) | 0x20000, 4);  // falling edge
    fw.board().gpio().setInput(Port::G, 4, false);
    fw.board().gpio().setInput(Port::G, 4, std::nullopt);
    bus.write(kGpio + EXTINT, extint, 4);
    bus.write(kGpio + PCONG, pcong, 4);
    fw.board().buttons().set(Button::Left, true);
    fw.board().buttons().set(Button::Right, true);
    fw.board().buttons().set(Button::Left, false);
    fw.board().buttons().set(Button::Right, false);
}

TEST_F(PushButtonsTest, OpenClearsStaleFlagsAndTheHandlerFlagsEveryPressUntilClosed) {
    const std::uint32_t flag = fw->address("flagPb");
    fw->write8(flag, 0);
    makeStaleFlags(*fw);
    ASSERT_EQ(reg(kGpio + EXTINTPND), 0xdu);  // EINT4, EINT6, EINT7
    ASSERT_TRUE(reg(kIntc + INTPND) & (1u << kLinePb));
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);

    call("pbs_open", {fw->address("isr_pb")});
    EXPECT_EQ(fw->read32(VECTOR_SLOT_SOURCE(kLinePb)), fw->address("isr_pb"));
    EXPECT_EQ(reg(kIntc + INTMSK) & (kGlobal | 1u << kLinePb), 0u);
    EXPECT_EQ(reg(kGpio + EXTINTPND), 0u);
    EXPECT_EQ(reg(kIntc + INTPND) & kLine, 0u);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0) << "a stale flag raised the handler";

    // A real falling edge on PG7: the handler flags it and acknowledges both
    // the external interrupt and the line.
    buttons().set(Button::Right, true);
    fw->idle(milliseconds(5));
    buttons().set(Button::Right, false);
    EXPECT_EQ(fw->read8(flag), 1);
    EXPECT_EQ(reg(kGpio + EXTINTPND), 0u);
    EXPECT_EQ(reg(kIntc + INTPND) & kLine, 0u);
    EXPECT_EQ(reg(kIntc + I_ISPR) & kLine, 0u);

    // Another press before the main thread clears the flag merges with it.
    buttons().set(Button::Left, true);
    fw->idle(milliseconds(5));
    buttons().set(Button::Left, false);
    EXPECT_EQ(fw->read8(flag), 1);

    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);
    call("pbs_close");
    EXPECT_EQ(reg(kIntc + INTMSK) & (kGlobal | 1u << kLinePb), kGlobal | 1u << kLinePb);
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) & ~kGlobal);
    EXPECT_EQ(fw->read32(VECTOR_SLOT_SOURCE(kLinePb)), fw->address("isr_PB_dummy"));
    fw->write8(flag, 0);
    buttons().set(Button::Left, true);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0);
    setReg(kGpio + EXTINTPND, 0xf);
    setReg(kIntc + I_ISPC, 1u << kLinePb);
}

// EXTINTPND keeps the shared line requested while a bit of it is set, so
// the order of the clears matters.  Each wrong firmware below passes with a
// line that only pulses; on the board each is entered where it should not be.
TEST_F(PushButtonsTest, TheSharedLineStaysRequestedWhileAnExtintpndBitIsSet) {
    constexpr std::uint32_t kClearExtintpnd = 0xe5810054;  // str r0, [r1, #84]: EXTINTPND = 0xc
    constexpr std::uint32_t kClearLine = 0xe5832024;       // str r2, [r3, #36]: I_ISPC = BIT_PB
    int entries = 0;
    const int hook = fw->observe("isr_pb", [&](const CallSite&) { ++entries; });
    auto press = [&] {
        entries = 0;
        buttons().set(Button::Left, true);
        fw->idle(milliseconds(5));
        buttons().set(Button::Left, false);
        fw->idle(milliseconds(5));
        return entries;
    };
    auto openWithStaleFlags = [&] {
        setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal | kLine);
        makeStaleFlags(*fw);
        entries = 0;
        call("pbs_open", {fw->address("isr_pb")});
        fw->idle(milliseconds(5));
        return entries;
    };
    EXPECT_EQ(openWithStaleFlags(), 0);
    EXPECT_EQ(press(), 1);
    {
        // isr_pb clearing the line before EXTINTPND: the line is latched
        // again meanwhile, and the handler runs a second time.
        FirmwareMutant lineFirst(*fw, "isr_pb", kClearLine, 0xffffffff, 0, kClearExtintpnd);
        FirmwareMutant extintpndSecond(*fw, "isr_pb", kClearExtintpnd, 0xffffffff, 0, kClearLine);
        EXPECT_EQ(press(), 2);
    }
    {
        FirmwareMutant noClear(*fw, "isr_pb", kClearExtintpnd, 0xffffffff, 0, kArmNop);
        EXPECT_GT(press(), 100) << "a handler that leaves EXTINTPND set is entered again and again";
        setReg(kGpio + EXTINTPND, 0xf);
    }
    {
        // pbs_open without EXTINTPND = 0xf: the stale flags raise the line
        // at once, and EINT4's, which isr_pb does not clear, for ever.
        FirmwareMutant noStaleClear(*fw, "pbs_open", 0xe581c054, 0xffffffff, 0, kArmNop);
        EXPECT_GT(openWithStaleFlags(), 100);
        setReg(kGpio + EXTINTPND, 0xf);
    }
    EXPECT_EQ(openWithStaleFlags(), 0);
    fw->remove(hook);
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);
    call("pbs_close");
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) & ~kGlobal);
}

}  // namespace
}  // namespace emu
