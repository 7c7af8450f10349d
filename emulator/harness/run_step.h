// One step of a front end's run of a session, the same for every front end
// (album-sim's window and headless loop, a web page): the scenario runner
// drives the board while its script runs, else the debugger when one is
// attached, else the board runs free.  With both, the script drives the
// inputs and expectations and the board runs through the debugger, which
// may stop it (time stands still for the script too); a failure is reported as it happens,
// and the verdict (the exit status) sums up the run.
//
// The front end owns the rest: its loop, how far each step goes (a window
// paces it against the wall clock, a headless loop runs flat out), when it
// serves the debugger, and what it does with each outcome (a window pauses
// on a failure, a headless run ends).
//
//     emu::FirmwareFaults faults(session);
//     emu::RunStep step(session, faults, {&runner, nullptr, true}, report);
//     for (;;) {
//         const emu::RunStep::Outcome r = step.advance(session.now() + emu::milliseconds(10));
//         step.reportFaults();
//         if (r != emu::RunStep::Outcome::Ran) break;
//     }
//     return step.status();
#pragma once

#include <functional>
#include <string>

#include "core/time.h"
#include "harness/firmware_faults.h"
#include "harness/scenario_runner.h"
#include "harness/session.h"

namespace emu {

// A debugger that drives the board in place of a free run, and may hold
// the core where it is (the GDB stub, debug/gdb_server.h, is one).
class Debugger {
public:
    virtual ~Debugger() = default;
    // Runs the board up to `target` unless the debugger holds the core.
    // False once the core has halted: haltMessage() says why.
    virtual bool runUntil(VirtualTime target) = 0;
    // The debugger holds the core: virtual time stands still.
    virtual bool stopped() const = 0;
    virtual const std::string& haltMessage() const = 0;
};

// What drives a run's steps, first to last; any may be absent.
struct RunDrivers {
    ScenarioRunner* script = nullptr;  // while its script runs
    Debugger* debugger = nullptr;      // then, or without a script
    bool endWithScript = false;        // the run is over when the script is (else the board runs on)
};

class RunStep {
public:
    enum class Outcome {
        Ran,     // the board ran on (to the end asked for, or to a breakpoint)
        Held,    // the debugger holds the core
        Ended,   // the run is over: the script quit, or ended a run that ends with it
        Failed,  // an expectation of the script failed, or the core halted under the debugger
        Halted,  // the core halted on a free run
    };
    // Says one failure to the person (album-sim: a line on stderr).
    using Report = std::function<void(const std::string& message)>;

    RunStep(Session& session, FirmwareFaults& faults, RunDrivers drivers, Report report);

    // Runs the board up to virtual time `end` (or less: the script's end,
    // a breakpoint, a halt).  Failed and Halted are reported.
    Outcome advance(VirtualTime end);
    // The script drives the next step.
    bool scriptRunning() const;

    // Reports the firmware's faults not seen before.
    void reportFaults();
    // Reports a failure found outside the step (a recorder's), which fails
    // the run.
    void fail(const std::string& message);
    // The verdict: 0 when nothing failed and the firmware did not end
    // fatally, 1 otherwise.
    int status() const;

private:
    Outcome advanceScript(VirtualTime end);
    Outcome failed(const std::string& message, Outcome outcome);

    Session& session_;
    FirmwareFaults& faults_;
    RunDrivers drivers_;
    Report report_;
    bool failed_ = false;
};

}  // namespace emu
