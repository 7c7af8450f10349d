// The ways the firmware can end badly, as a run of it sees them: an
// exception or interrupt taken without a handler of its own, its own fatal
// message on the console (such an exception lands in a dummy handler that
// prints it), an E on the digit (a failed check after a transition), a core
// that halted, a return from main into the boot ROM's halt loop, and
// watchdog resets, which become a reset loop when they repeat, and the
// strict board's first fault (a guest error or an unmodelled feature the
// firmware used, core/log.h): so the verdict on a run is the same whether a
// script, a debugger or a plain timed run drives it.  Each kind is
// reported once, when first seen, with the virtual time and the PC and
// symbol the core was at (for an exception, the instruction it came from).
//
// Exceptions are seen as the core takes them: the boot ROM sends each one
// through its slot of the RAM vector table, and the slot has no handler when
// it holds one of the firmware's dummy handlers (isr_<source>_dummy, which
// print the fatal message and stop) or an address outside the program's
// code (a slot never written, which the ROM would jump through into
// nowhere): outside every section of instructions the ELF has and every
// symbol with a size, so that a handler that is a bare assembly label is
// the program's own.  Both end the firmware.
//
// The front ends poll it between the steps of a run: headless runs print
// each report on stderr and exit non-zero when one is fatal, the window
// shows it in its status line, soak runs fail on it.  One FirmwareFaults
// watches a session at a time (it is the core's exception observer).
//
// On a bare board (Firmware::bare(): a debugger loads the program) the
// emulator knows no program: exceptions are not judged (their handlers have
// no names) and the boot ROM's halt loop is where the board waits, not a
// return from main.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/session.h"

namespace emu {

struct FirmwareFault {
    enum class Kind {
        ExceptionWithoutHandler,
        FatalMessage,
        CheckFailed,
        Halted,
        ReturnedFromMain,
        WatchdogReset,
        ResetLoop,
        StrictBoard
    };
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

    explicit FirmwareFaults(Session& session);
    ~FirmwareFaults();
    FirmwareFaults(const FirmwareFaults&) = delete;
    FirmwareFaults& operator=(const FirmwareFaults&) = delete;

    // The faults of kinds not seen before, as the board is now.
    std::vector<FirmwareFault> poll();
    const std::vector<FirmwareFault>& seen() const { return seen_; }
    bool endedFatally() const;

private:
    void report(FirmwareFault fault, std::vector<FirmwareFault>& out);
    void report(FirmwareFault::Kind kind, bool fatal, std::string what, std::vector<FirmwareFault>& out);
    void exceptionTaken(Exception kind);
    void reportStrictBoard(const LogEntry& entry, std::vector<FirmwareFault>& out);
    // Where the fatal message starts in the session's console, once seen.
    std::optional<std::size_t> fatalMessageAt();

    Session& session_;
    std::vector<FirmwareFault> seen_;
    std::optional<FirmwareFault> exception_;  // the first exception without a handler, until polled
    std::uint64_t fatalSearchedTo_ = 0;       // the console's bytes searched for the fatal message
    std::optional<std::uint64_t> fatalAt_;    // the number of its first byte over the whole console
    bool fatalReported_ = false;
};

}  // namespace emu
