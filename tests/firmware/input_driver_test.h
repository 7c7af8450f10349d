// Shared by the tests of the push-button, keypad and touchscreen drivers: a
// started firmware for each suite, host inputs at virtual times from now
// (inputsFromNow: a press, a release or a touch on the board's event queue,
// so that it happens while a firmware call runs), and the cases of the
// three timeout reads, which share one behaviour.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <list>

#include "harness/input_schedule.h"
#include "started_firmware.h"

namespace emu {

// Inputs laid out at times from now.
inline InputSchedule inputsFromNow(Firmware& fw) { return InputSchedule(fw.board(), fw.now()); }

// A suite's firmware: sys_init done, main parked, the given set-up calls
// made.
class InputDriverTest : public ::testing::Test {
protected:
    static void startFirmware(std::initializer_list<const char*> setUp) {
        fw = startedFirmware().release();
        for (const char* f : setUp)
            if (!fw->call(f).returned) throw std::runtime_error(std::string(f) + " did not return");
    }
    static void TearDownTestSuite() {
        delete fw;
        fw = nullptr;
    }

    static std::uint32_t reg(std::uint32_t address) { return fw->board().bus().read(address, 4); }
    static void setReg(std::uint32_t address, std::uint32_t v) { fw->board().bus().write(address, v, 4); }
    static CallResult call(const char* f, std::vector<Arg> args = {}, VirtualTime limit = seconds(20)) {
        CallResult r = fw->call(f, args, limit);
        EXPECT_TRUE(r.returned) << f;
        return r;
    }
    // A uint16 the firmware writes through a pointer argument.
    static Arg shortArg(std::uint16_t v = 0) {
        return Arg::bytes({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    }
    static std::uint16_t u16(const std::vector<std::uint8_t>& b) {
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }

    static inline Firmware* fw = nullptr;
};

// One call of a timeout read: the ms it is given, whether the device is
// held at the call (and let go 130 ms later), when a press of 100 ms starts
// during the call (0: none), whether the read takes a press, and how long
// the call lasts (ms).
struct TimeoutCase {
    const char* name;
    std::uint32_t ms;
    bool heldAtCall;
    VirtualTime pressAt;
    bool taken;
    double duration;
};

// Taken presses end 100 ms after their release is seen; ms × 10 is
// truncated to 16 bits (6554 gives 4 ticks of 100 us).
inline constexpr TimeoutCase kTimeoutCases[] = {
    {"no press", 50, false, 0, false, 50},
    {"press in time", 50, false, milliseconds(30), true, 130 + 100},
    {"held at the call", 10, true, 0, true, 130 + 100},
    {"zero, nothing held", 0, false, 0, false, 0},
    {"zero, held at the call", 0, true, 0, true, 130 + 100},
    {"6554 counts 4 ticks", 6554, false, 0, false, 0.4},
};

// Each case with `hold` pressing (true) and letting go of (false) the
// device, and `read` making the call and checking its result; then 300 ms
// with nothing held.
inline void forEachTimeoutCase(Firmware& fw, const std::function<void(bool)>& hold,
                               const std::function<CallResult(const TimeoutCase&)>& read) {
    for (const TimeoutCase& c : kTimeoutCases) {
        SCOPED_TRACE(c.name);
        InputSchedule in = inputsFromNow(fw);
        if (c.heldAtCall) {
            hold(true);
            in.at(milliseconds(130), [&hold] { hold(false); });
        }
        if (c.pressAt) {
            in.at(c.pressAt, [&hold] { hold(true); });
            in.at(c.pressAt + milliseconds(100), [&hold] { hold(false); });
        }
        CallResult r = read(c);
        EXPECT_NEAR(toMilliseconds(r.duration), c.duration, 0.2);
        fw.idle(milliseconds(300));
    }
}

}  // namespace emu
