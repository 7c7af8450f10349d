/*
 * Plays a script's lines one at a time against the board, keeping the script's clock apart from
 * the session's. advance() runs the board until the session reaches clock_, then step() starts or
 * resumes the current command, and follow() turns its answer into a new due time, the next line or
 * an end of the run. The board's faults are looked at after board runs and after steps.
 */
#include "harness/scenario_runner.h"

#include <algorithm>

#include "harness/run_step.h"

namespace emu {

// A script that starts with its session counts from reset, as its `at`
// times do (the boot took the session to `main` some microseconds later);
// one started later counts from where the session is.
ScenarioRunner::ScenarioRunner(Session& session, Scenario scenario)
    : session_(session),
      scenario_(std::move(scenario)),
      clock_(session.now() == session.startedAt() ? 0 : session.now()) {
    if (scenario_.lines.empty()) status_ = Status::Finished;
}

void ScenarioRunner::fail(const std::string& what) {
    status_ = Status::Failed;
    // A fault can turn up just after the last line is done, when index_ equals the line count:
    // with 3 lines, min(3, 2) still names the last one.
    const std::size_t line = std::min(index_, scenario_.lines.size() - 1);
    message_ = printableText(scenario_.file + ":" + std::to_string(scenario_.lines[line].number) + ": " + what);
}

void ScenarioRunner::checkFaults() {
    const auto& faults = session_.board().log().faults();
    if (faults.size() == faultsSeen_) return;
    const LogEntry& first = faults[faultsSeen_];
    faultsSeen_ = faults.size();
    fail("the strict board: " + describe(first));
}

void ScenarioRunner::follow(const ScenarioStep& s) {
    switch (s.kind) {
        case ScenarioStep::Kind::Done:
            if (scenario_.lines[index_].command->expectation()) ++expectationsHeld_;
            started_ = waited_ = false;
            if (++index_ == scenario_.lines.size()) status_ = Status::Finished;
            return;
        // Added to the script's clock, not the session's, so the board's overshoot to an
        // instruction boundary does not build up over many waits.
        case ScenarioStep::Kind::ResumeAfter: clock_ += s.at; return;
        case ScenarioStep::Kind::ResumeAt: clock_ = std::max(clock_, s.at); return;
        case ScenarioStep::Kind::Quit: status_ = Status::Quit; return;
        case ScenarioStep::Kind::Fail: fail(s.message); return;
    }
}

void ScenarioRunner::step() {
    ScenarioLine& line = scenario_.lines[index_];
    if (started_) {
        follow(line.command->resume(session_));
        return;
    }
    if (line.at && !waited_) {
        if (*line.at < clock_) {
            fail("'at " + secondsText(*line.at) + " s' is already past: the script reached this line at " +
                 secondsText(clock_) + " s");
            return;
        }
        waited_ = true;
        clock_ = *line.at;
        if (session_.now() < clock_) return;
    }
    // Set before follow(), which clears it on Done; set afterwards, the next line would be resumed
    // without having been started.
    started_ = true;
    follow(line.command->start(session_));
}

bool ScenarioRunner::runBoard(VirtualTime t) { return debugger_ ? debugger_->runUntil(t) : session_.runUntil(t); }

const std::string& ScenarioRunner::haltMessage() const {
    return debugger_ ? debugger_->haltMessage() : session_.haltMessage();
}

ScenarioRunner::Status ScenarioRunner::advance(VirtualTime until) {
    while (status_ == Status::Running) {
        if (session_.now() < clock_) {
            if (!runBoard(std::min(clock_, until))) {
                status_ = Status::Failed;
                message_ = haltMessage();
                break;
            }
            checkFaults();
            // Still short of clock_: `until` came first or the debugger holds the core, so the
            // command is not due yet.
            if (status_ != Status::Running || session_.now() < clock_) break;
        }
        step();
        checkFaults();
    }
    return status_;
}

}  // namespace emu
