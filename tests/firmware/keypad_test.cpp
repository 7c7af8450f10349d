// The keypad driver against the board's keypad: every key's code through
// its row and column, scan priorities, the debounced reads in virtual time,
// the stopwatch and timeout reads, and the application's handler on EINT1.
#include <gtest/gtest.h>

#include "firmware_mutant.h"
#include "input_driver_test.h"

namespace emu {
namespace {

using enum InterruptController::Register;
// The line's bit (24) and the global bit (26) are kept apart because INTMSK holds both, and a set
// bit masks.
constexpr std::uint32_t kIntc = InterruptController::kBase;
// Both codes lie above 0xf, the highest key code the tests press, so neither can be taken for a
// key.
constexpr std::uint32_t kFailure = 0xff, kTimeout = 0xfe;
constexpr int kLineKeypad = 24;  // EINT1
constexpr std::uint32_t kLine = 1u << kLineKeypad;
constexpr std::uint32_t kGlobal = 1u << 26;

// The suite shares one started firmware, so keys, flags and controller registers outlive a test.
// TearDown lifts the keys; a test that changes anything else has to put it back itself.
class KeypadTest : public InputDriverTest {
protected:
    static void SetUpTestSuite() { startFirmware({"keypad_init"}); }
    void TearDown() override { releaseAll(); }

    static void releaseAll() {
        for (int k = 0; k < Keypad::kKeys; ++k) fw->board().keypad().set(k, false);
    }
};

TEST_F(KeypadTest, EveryKeyScansAsItsCode) {
    for (int k = 0; k < Keypad::kKeys; ++k) {
        fw->board().keypad().set(k, true);
        EXPECT_EQ(call("keypad_scan").value, static_cast<std::uint32_t>(k));
        EXPECT_EQ(call("keypad_pressed").value, 1u) << k;
        // Each key is lifted before the next goes down: with 0 still held, key 1 would scan as 0.
        fw->board().keypad().set(k, false);
    }
    EXPECT_EQ(call("keypad_scan").value, kFailure);
    EXPECT_EQ(call("keypad_pressed").value, 0u);
}

// Bits 7 to 4 of a row's byte float: a driver that compares the whole byte
// with 0xff instead of its column bits with 0xf sees a key where none is.
TEST_F(KeypadTest, TheUndrivenUpperBitsAreMaskedOff) {
    EXPECT_EQ(call("keypad_pressed").value, 0u);
    EXPECT_EQ(call("keypad_scan").value, kFailure);
    {
        // and r0, r0, #15 gone, cmp r0, #15 made cmp r0, #255.
        FirmwareMutant noMask(*fw, "keypad_pressed", 0xe200000f, 0xffffffff, 0, kArmNop);
        FirmwareMutant wholeByte(*fw, "keypad_pressed", 0xe350000f, 0xffffffff, 0, 0xe35000ff);
        EXPECT_EQ(call("keypad_pressed").value, 1u) << "the wrong driver sees a key";
    }
    EXPECT_EQ(call("keypad_pressed").value, 0u);
}

// A bouncing key (3 ms, as in the window) is read once: the 30 ms wait
// before the scan rides out the press's bounce and the 100 ms after the
// release the release's.  Without either wait the press is read twice (the
// second read, which should time out, takes the key again or a bounce).
TEST_F(KeypadTest, ABouncingKeyIsReadOnceThroughBothDebounceWaits) {
    constexpr std::uint32_t kMov30 = 0xe3a0001e, kMov100 = 0xe3a00064, kMov0 = 0xe3a00000;  // mov r0, #n
    fw->board().keypad().setBounce(milliseconds(3));
    auto readTwice = [&] {
        InputSchedule in = inputsFromNow(*fw);
        in.pressKey(milliseconds(10), 6, milliseconds(200));
        const std::uint32_t first = call("keypad_getchar").value;
        const std::uint32_t second = call("keypad_timeout_getchar", {500}).value;
        fw->idle(milliseconds(400));
        return std::pair{first, second};
    };
    EXPECT_EQ(readTwice(), std::pair(6u, kTimeout));
    {
        FirmwareMutant noDownWait(*fw, "keypad_debounced_scan", kMov30, 0xffffffff, 0, kMov0);
        EXPECT_NE(readTwice().second, kTimeout);
    }
    {
        FirmwareMutant noUpWait(*fw, "keypad_getchar", kMov100, 0xffffffff, 0, kMov0);
        EXPECT_NE(readTwice().second, kTimeout);
    }
    fw->board().keypad().setBounce(0);
}

TEST_F(KeypadTest, SeveralKeysScanAsTheLowestRowThenTheLowestColumn) {
    struct Case {
        std::vector<int> held;
        std::uint32_t code;
    };
    // The expected winner is pressed last in each case, so a scan that answered with the first key
    // pressed would fail.
    for (const Case& c : {Case{{0x8, 0x1}, 0x1}, Case{{0xa, 0x2}, 0x2}, Case{{0x6, 0x5}, 0x5}, Case{{0xf, 0xc}, 0xc},
                          Case{{0xf, 0xe, 0x9, 0x7}, 0x7}}) {
        for (int k : c.held) fw->board().keypad().set(k, true);
        EXPECT_EQ(call("keypad_scan").value, c.code);
        releaseAll();
    }
}

// Pressed at 10 ms and held 200 ms, the key is scanned at 10 + 30 = 40 ms, let go at 210 ms and
// returned at 310 ms.
TEST_F(KeypadTest, GetcharScans30msAfterThePressAndReturns100msAfterTheRelease) {
    InputSchedule in = inputsFromNow(*fw);
    in.pressKey(milliseconds(10), 0xb, milliseconds(200));
    VirtualTime start = fw->now();
    std::vector<VirtualTime> scans;
    int h = fw->observe("keypad_scan", [&](const CallSite& s) { scans.push_back(s.time - start); });
    CallResult r = call("keypad_getchar");
    // The hook refers to locals of this test while the firmware lives on, so it has to go before
    // the test ends.
    fw->remove(h);
    EXPECT_EQ(r.value, 0xbu);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_NEAR(toMilliseconds(scans[0]), 40, 0.1);
    EXPECT_NEAR(toMilliseconds(r.duration), 310, 0.2);
}

// The key is up again at 25 ms, so the scan at 40 ms finds nothing; the closing 100 ms still run,
// counted from that scan, which gives 140 ms.
TEST_F(KeypadTest, AKeyReleasedWithinTheDebounceDelayReadsAsFailure) {
    InputSchedule in = inputsFromNow(*fw);
    in.pressKey(milliseconds(10), 0x3, milliseconds(15));
    CallResult r = call("keypad_getchar");
    EXPECT_EQ(r.value, kFailure);
    EXPECT_NEAR(toMilliseconds(r.duration), 140, 0.2);
}

TEST_F(KeypadTest, GetchartimeReportsTheTimeHeldUpTo6553ms) {
    struct Case {
        VirtualTime held;
        std::uint32_t ms;
    };
    for (const Case& c : {Case{milliseconds(250), 250}, Case{seconds(7), 6553}}) {
        InputSchedule in = inputsFromNow(*fw);
        in.pressKey(milliseconds(5), 0xd, c.held);
        CallResult r = call("keypad_getchartime", {shortArg()});
        EXPECT_EQ(r.value, 0xdu);
        EXPECT_NEAR(u16(r.buffers[0]), c.ms, 1) << toMilliseconds(c.held);
        // Only the reported time is capped. The call still waits for the release: 5 + 7000 + 100 =
        // 7105 ms for the 7 s press.
        EXPECT_NEAR(toMilliseconds(r.duration), 5 + toMilliseconds(c.held) + 100, 0.5);
    }
}

TEST_F(KeypadTest, TimeoutGetcharGivesUpOnlyWhileWaitingForThePress) {
    forEachTimeoutCase(
        *fw, [](bool down) { fw->board().keypad().set(0x9, down); },
        [](const TimeoutCase& c) {
            CallResult r = call("keypad_timeout_getchar", {c.ms});
            // A timeout has its own code, 0xfe, distinct from the 0xff of a failed scan.
            EXPECT_EQ(r.value, c.taken ? 0x9u : kTimeout);
            return r;
        });
}

TEST_F(KeypadTest, OpenClearsAStaleRequestAndTheHandlerFlagsEveryPressUntilClosed) {
    const std::uint32_t flag = fw->address("flagKeyPad");
    fw->write8(flag, 0);
    fw->board().keypad().set(0x4, true);  // a falling edge of EINT1 while masked
    releaseAll();
    // Without a request really pending here, the later check that the handler stayed quiet would
    // prove nothing.
    ASSERT_TRUE(reg(kIntc + INTPND) & (1u << kLineKeypad));
    // The global mask is set beforehand so that the check after keypad_open shows the call
    // clearing it.
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);

    call("keypad_open", {fw->address("isr_keyPad")});
    EXPECT_EQ(fw->read32(VECTOR_SLOT_SOURCE(kLineKeypad)), fw->address("isr_keyPad"));
    EXPECT_EQ(reg(kIntc + INTMSK) & (kGlobal | 1u << kLineKeypad), 0u);
    EXPECT_EQ(reg(kIntc + INTPND) & kLine, 0u);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0) << "a stale request raised the handler";

    fw->board().keypad().set(0xe, true);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 1);
    EXPECT_EQ(reg(kIntc + INTPND) & kLine, 0u);
    EXPECT_EQ(reg(kIntc + I_ISPR) & kLine, 0u);
    // A second key while the first is held pulls no new edge: the line stays
    // low, and nothing more is flagged or pending.
    fw->write8(flag, 0);
    fw->board().keypad().set(0x2, true);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0);
    releaseAll();

    // Set again so that the check after keypad_close covers both bits, the global one and the
    // line's own.
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);
    call("keypad_close");
    EXPECT_EQ(reg(kIntc + INTMSK) & (kGlobal | 1u << kLineKeypad), kGlobal | 1u << kLineKeypad);
    // With the global mask lifted, only the line's own mask keeps the next press from a handler.
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) & ~kGlobal);
    EXPECT_EQ(fw->read32(VECTOR_SLOT_SOURCE(kLineKeypad)), fw->address("isr_KEYPAD_dummy"));
    fw->board().keypad().set(0x1, true);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0);
    releaseAll();
    // The masked press leaves its request pending, which would otherwise reach later tests in the
    // shared firmware.
    setReg(kIntc + I_ISPC, 1u << kLineKeypad);
}

}  // namespace
}  // namespace emu
