#include "harness/scenario_runner.h"

namespace emu {

namespace {

std::string secondsText(VirtualTime t) { return std::to_string(toMilliseconds(t) / 1000.0); }

}  // namespace

ScenarioRunner::ScenarioRunner(Session& session, Scenario scenario)
    : session_(session), scenario_(std::move(scenario)) {
    if (scenario_.lines.empty()) status_ = Status::Finished;
}

void ScenarioRunner::fail(const std::string& what) {
    status_ = Status::Failed;
    message_ = scenario_.file + ":" + std::to_string(scenario_.lines[index_].number) + ": " + what;
}

void ScenarioRunner::follow(const ScenarioStep& s) {
    switch (s.kind) {
        case ScenarioStep::Kind::Done:
            started_ = waited_ = false;
            if (++index_ == scenario_.lines.size()) status_ = Status::Finished;
            return;
        case ScenarioStep::Kind::ResumeAt: wake_ = s.at; return;
        case ScenarioStep::Kind::Quit: status_ = Status::Quit; return;
        case ScenarioStep::Kind::Fail: fail(s.message); return;
    }
}

void ScenarioRunner::step() {
    ScenarioLine& line = scenario_.lines[index_];
    const VirtualTime now = session_.now();
    if (started_) {
        follow(line.command->resume(session_));
        return;
    }
    if (line.at && !waited_) {
        if (*line.at < now) {
            fail("'at " + secondsText(*line.at) + "' is already past: the script reached this line at " +
                 secondsText(now) + " s");
            return;
        }
        waited_ = true;
        wake_ = *line.at;
        if (now < wake_) return;
    }
    started_ = true;
    follow(line.command->start(session_));
}

ScenarioRunner::Status ScenarioRunner::advance(VirtualTime until) {
    while (status_ == Status::Running) {
        if (session_.now() < wake_) {
            if (!session_.runUntil(std::min(wake_, until))) {
                status_ = Status::Failed;
                message_ = session_.haltMessage();
                break;
            }
            if (session_.now() < wake_) break;
        }
        step();
    }
    return status_;
}

}  // namespace emu
