// The ways the firmware can end badly, as a run of it sees them: its own
// fatal message on the console (an exception or interrupt without a
// handler of its own lands in a dummy handler that prints it), an E on the
// digit (a failed check after a transition), a core that halted, a return
// from main into the boot ROM's halt loop, and watchdog resets, which
// become a reset loop when they repeat.  Each kind is reported once, when
// first seen, with the virtual time and the PC and symbol the core was at.
//
// The front ends poll it between the steps of a run: headless runs print
// each report on stderr and exit non-zero when one is fatal, the window
// shows it in its status line, soak runs fail on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/session.h"

namespace emu {

struct FirmwareFault {
    enum class Kind { FatalMessage, CheckFailed, Halted, ReturnedFromMain, WatchdogReset, ResetLoop };
    Kind kind;
    bool fatal;        // the firmware does not go on (a watchdog reset alone is not)
    std::string what;  // "the firmware's fatal message \"...\""
    VirtualTime time = 0;
    std::uint32_t pc = 0;
    std::string symbol;
};

// "at 12.345 s: the firmware's fatal message "..." (pc 0x0c1001a4 sys_fatal+0x24)"
std::string describe(const FirmwareFault& fault);

class FirmwareFaults {
public:
    // This many watchdog resets make a reset loop.
    static constexpr std::uint32_t kResetLoop = 3;

    explicit FirmwareFaults(Session& session) : session_(session) {}

    // The faults of kinds not seen before, as the board is now.
    std::vector<FirmwareFault> poll();
    const std::vector<FirmwareFault>& seen() const { return seen_; }
    bool endedFatally() const;

private:
    void report(FirmwareFault::Kind kind, bool fatal, std::string what, std::vector<FirmwareFault>& out);

    Session& session_;
    std::vector<FirmwareFault> seen_;
};

}  // namespace emu
