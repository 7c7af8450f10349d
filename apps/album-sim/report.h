// How album-sim says a failure: one line on `err` after the program's name.
// A run's failures say the virtual time they came at ("album-sim: at 12.5 s:
// walk.txt:7: expected ..."; the firmware's faults carry theirs already),
// and the run's own output (`out`: the console text, the board's states) is
// flushed first, so that the two keep their order when they go to one
// place (a terminal, a CI log).
#pragma once

#include <cstdio>
#include <string>

#include "harness/run_step.h"
#include "harness/scenario.h"
#include "harness/session.h"

namespace sim {

inline void report(FILE* err, const std::string& message) { std::fprintf(err, "album-sim: %s\n", message.c_str()); }

class RunReports {
public:
    RunReports(emu::Session& session, FILE* out, FILE* err) : session_(session), out_(out), err_(err) {}

    // For the run step: each failure with the time it came at.
    emu::RunStep::Report reporter() {
        return [this](const std::string& message) {
            std::fflush(out_);
            report(err_, faultsTurn_ ? message : "at " + emu::secondsText(session_.now()) + " s: " + message);
        };
    }
    // The step's new firmware faults, each with its own time.
    void faults(emu::RunStep& step) {
        faultsTurn_ = true;
        step.reportFaults();
        faultsTurn_ = false;
    }

private:
    emu::Session& session_;
    FILE* out_;
    FILE* err_;
    bool faultsTurn_ = false;
};

}  // namespace sim
