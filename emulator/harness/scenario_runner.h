// Runs a scenario (scenario.h) on a session, in virtual time.
//
// The runner is advanced in steps (advance(until)), so that a window can
// pace it against the wall clock and a headless loop or a test can run it
// flat out; what a command does happens at its virtual time whatever the
// steps (at the first instruction boundary at or after it, the core's
// granularity).  Each command runs to its end before the next line starts,
// which is due when the command's last part ended on the script's clock
// (scenario_command.h): an `at` equal to it is on time.  The clock counts
// from reset for a script started with its session (`wait 1` then `at 1`
// is on time), from the session's time for one started later.  A failed command,
// or an `at` time before it, ends the run with FILE:LINE: message, any
// byte that is not printable text shown as an escape; so does a fault of
// the strict board (core/log.h), a guest error or a use of an unmodelled
// feature, with its log line, PC and symbol.
#pragma once

#include <string>

#include "harness/scenario.h"
#include "harness/session.h"

namespace emu {

class Debugger;

class ScenarioRunner {
public:
    enum class Status { Running, Finished, Quit, Failed };

    ScenarioRunner(Session& session, Scenario scenario);

    // Runs the board through `debugger` (harness/run_step.h) instead of
    // the session: it stops at the debugger's breakpoints, and while the
    // debugger holds the core the script's time stands still with the
    // board's.  Null runs the session again.
    void runThrough(Debugger* debugger) { debugger_ = debugger; }

    // Runs the board and the scenario up to virtual time `until`, or less
    // if the scenario ends, quits or fails first.
    Status advance(VirtualTime until);
    Status status() const { return status_; }
    // Why the run failed (or the halt message of the core).
    const std::string& message() const { return message_; }
    // The `expect` lines that have held so far.
    int expectationsHeld() const { return expectationsHeld_; }
    const std::string& file() const { return scenario_.file; }
    // The run has failed on a fault of the strict board (said in message()).
    bool failedOnBoardFault() const { return faultsSeen_ > 0; }
    // The file's line of the command running or due next; 0 once every
    // line has run.
    int line() const { return index_ < scenario_.lines.size() ? scenario_.lines[index_].number : 0; }

private:
    // Moves the current line on at the current time.
    void step();
    void follow(const ScenarioStep& s);
    void fail(const std::string& what);
    // Fails the run on a fault of the board not seen before.
    void checkFaults();

    // Runs the board towards `t`; false once the core has halted.
    bool runBoard(VirtualTime t);
    const std::string& haltMessage() const;

    Session& session_;
    Debugger* debugger_ = nullptr;
    Scenario scenario_;
    std::size_t index_ = 0;
    bool waited_ = false;    // the current line's `at` time is set
    bool started_ = false;   // the current line's command has started
    VirtualTime clock_ = 0;  // the script's time: when the current part is due
    std::size_t faultsSeen_ = 0;
    int expectationsHeld_ = 0;
    Status status_ = Status::Running;
    std::string message_;
};

}  // namespace emu
