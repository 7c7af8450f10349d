/*
 * Each advance() picks one driver for the board, in a fixed order: a script still running, then
 * the debugger, then the session itself, and turns its answer into an Outcome. A failed step goes
 * through failed() to fail(), which reports it and sets the flag that status() reads. Firmware
 * faults take another path: reportFaults() only reports them, and status() asks faults_ itself
 * about a fatal end.
 */
#include "harness/run_step.h"

#include <utility>

namespace emu {

RunStep::RunStep(Session& session, FirmwareFaults& faults, RunDrivers drivers, Report report)
    : session_(session), faults_(faults), drivers_(drivers), report_(std::move(report)) {
    // Done before any step, so the script's first advance() already has the debugger.
    if (drivers_.script) drivers_.script->runThrough(drivers_.debugger);
}

bool RunStep::scriptRunning() const {
    return drivers_.script && drivers_.script->status() == ScenarioRunner::Status::Running;
}

RunStep::Outcome RunStep::advance(VirtualTime end) {
    if (scriptRunning()) return advanceScript(end);
    // This comes before the endWithScript test, so an attached debugger goes on driving the board
    // once the script no longer runs.
    if (Debugger* debugger = drivers_.debugger) {
        if (!debugger->runUntil(end)) return failed(debugger->haltMessage(), Outcome::Failed);
        return debugger->stopped() ? Outcome::Held : Outcome::Ran;
    }
    // A script with no command leaves nothing to wait for.
    if (drivers_.script && drivers_.endWithScript) return Outcome::Ended;
    if (!session_.runUntil(end)) return failed(session_.haltMessage(), Outcome::Halted);
    return Outcome::Ran;
}

RunStep::Outcome RunStep::advanceScript(VirtualTime end) {
    switch (drivers_.script->advance(end)) {
        case ScenarioRunner::Status::Running:
            return drivers_.debugger && drivers_.debugger->stopped() ? Outcome::Held : Outcome::Ran;
        case ScenarioRunner::Status::Finished: return drivers_.endWithScript ? Outcome::Ended : Outcome::Ran;
        case ScenarioRunner::Status::Quit: return Outcome::Ended;
        // Leaves the switch for the shared return below, which reports the script's message.
        case ScenarioRunner::Status::Failed: break;
    }
    return failed(drivers_.script->message(), Outcome::Failed);
}

RunStep::Outcome RunStep::failed(const std::string& message, Outcome outcome) {
    fail(message);
    return outcome;
}

// A script that failed on the strict board said so at its line already.
void RunStep::reportFaults() {
    const bool scriptSaidBoardFault = drivers_.script && drivers_.script->failedOnBoardFault();
    for (const FirmwareFault& f : faults_.poll())
        if (!(scriptSaidBoardFault && f.kind == FirmwareFault::Kind::StrictBoard)) report_(describe(f));
}

void RunStep::fail(const std::string& message) {
    report_(message);
    failed_ = true;
}

int RunStep::status() const { return failed_ || faults_.endedFatally() ? 1 : 0; }

}  // namespace emu
