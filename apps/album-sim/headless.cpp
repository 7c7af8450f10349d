#include "headless.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "debugger.h"
#include "harness/firmware_faults.h"
#include "harness/recorders.h"
#include "harness/run_step.h"
#include "harness/scenario_runner.h"
#include "interruption.h"
#include "report.h"

namespace sim {

namespace {

// The board's state is read once a step, so a change undone within the same 10 ms is not printed.
constexpr emu::VirtualTime kStep = emu::milliseconds(10);
// How long a loop held by the debugger sleeps waiting for it, in wall ms.
constexpr int kDebuggerWaitMs = 50;

std::string boardState(emu::S3cev40& board) {
    std::string s = "digit '";
    s += board.segs().character();
    s += "'  LEDs: left ";
    s += board.leds().left() ? "on" : "off";
    s += ", right ";
    s += board.leds().right() ? "on" : "off";
    return s;
}

// What a headless run prints on `out`: the console's text as it comes,
// and a line for each change of the digit or the LEDs, on a line of its
// own.
class Transcript {
public:
    explicit Transcript(FILE* out) : out_(out) {}

    void console(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), out_);
        if (!text.empty()) atLineStart_ = text.back() == '\n';
    }

    void board(emu::Session& session) {
        std::string state = boardState(session.board());
        if (state == last_) return;
        std::fprintf(out_, "%s[%9.3f s] %s\n", atLineStart_ ? "" : "\n", emu::toMilliseconds(session.now()) / 1000,
                     state.c_str());
        atLineStart_ = true;
        last_ = std::move(state);
    }

    // The run's last line: the scenario, whether it passed, the virtual
    // time and the expectations that held.
    void summary(emu::Session& session, const emu::ScenarioRunner* runner, int status) {
        const double seconds = emu::toMilliseconds(session.now()) / 1000;
        if (!atLineStart_) std::fputc('\n', out_);
        if (!runner) {
            std::fprintf(out_, "album-sim: ran to %.3f s of virtual time%s\n", seconds,
                         status == 0 ? "" : "; it failed (above)");
            return;
        }
        const int held = runner->expectationsHeld();
        std::fprintf(out_, "album-sim: %s %s at %.3f s of virtual time, %d expectation%s held\n",
                     runner->file().c_str(), status == 0 ? "passed" : "failed", seconds, held, held == 1 ? "" : "s");
    }

private:
    FILE* out_;
    bool atLineStart_ = true;
    std::string last_;
};

// Answers GDB before each step (a script's too, whose board it runs);
// false when the run is over: GDB killed the program, or left a run that
// ends with it (no --for, no script).
class DebuggerTurn {
public:
    DebuggerTurn(emu::gdb::GdbServer& gdb, bool endsWithDebugger) : gdb_(gdb), endsWithDebugger_(endsWithDebugger) {}

    bool serve() {
        gdb_.serve(gdb_.stopped() ? kDebuggerWaitMs : 0);
        debugged_ = debugged_ || gdb_.connected();
        return !gdb_.killed() && !(endsWithDebugger_ && debugged_ && !gdb_.connected());
    }

private:
    emu::gdb::GdbServer& gdb_;
    bool endsWithDebugger_;
    bool debugged_ = false;  // a GDB has connected
};

// When the run ends: with the script (no --for), with GDB's leaving (under
// GDB without --for), else after --for or the default time.
emu::VirtualTime runEnd(const Options& o, bool untilScriptEnds, bool debugged) {
    if (untilScriptEnds || (debugged && !o.seconds)) return UINT64_MAX;
    return static_cast<emu::VirtualTime>(o.seconds.value_or(kDefaultHeadlessSeconds) * 1e12);
}

// One turn of the loop: the debugger's, then the board's up to `target`;
// false once the run is over.
bool runOneStep(emu::RunStep& step, std::optional<DebuggerTurn>& debuggerTurn, emu::VirtualTime target) {
    if (debuggerTurn && !debuggerTurn->serve()) return false;
    const emu::RunStep::Outcome r = step.advance(target);
    return r == emu::RunStep::Outcome::Ran || r == emu::RunStep::Outcome::Held;
}

}  // namespace

int runHeadless(const Options& o, FILE* out, FILE* err) {
    try {
        const Interruption interruption;
        std::optional<emu::Scenario> script;
        if (!o.script.empty()) script = emu::loadScenario(o.script);

        emu::Session session(sessionOptions(o, false));
        emu::Recorders recorders(session, recordOptions(o));
        Transcript transcript(out);
        session.addConsoleListener([&](std::string_view text) { transcript.console(text); });

        std::optional<emu::ScenarioRunner> runner;
        if (script) runner.emplace(session, std::move(*script));
        std::unique_ptr<emu::gdb::GdbServer> gdb = startDebugger(o, session, err);
        std::optional<DebuggerTurn> debuggerTurn;
        if (gdb) debuggerTurn.emplace(*gdb, !o.seconds && !runner);
        const bool untilScriptEnds = runner && !o.seconds;
        const emu::VirtualTime end = runEnd(o, untilScriptEnds, gdb != nullptr);

        emu::FirmwareFaults faults(session);
        RunReports reports(session, out, err);
        emu::RunStep step(session, faults, {runner ? &*runner : nullptr, gdb.get(), untilScriptEnds},
                          reports.reporter());
        while (!interruption.signal()) {
            const bool running = runOneStep(step, debuggerTurn, std::min(end, session.now() + kStep));
            reports.faults(step);
            transcript.board(session);
            if (recorders.failed()) {
                step.fail(recorders.failure());
                break;
            }
            if (!running || session.now() >= end) break;
        }
        const bool recorderFailed = recorders.failed();  // reported already
        recorders.finish(session.now());
        if (!recorderFailed && recorders.failed()) step.fail(recorders.failure());
        if (o.log) {
            std::fflush(out);
            std::fputs(session.board().log().repeats().c_str(), err);
        }
        if (const int signal = interruption.signal()) {
            std::fflush(out);
            report(err, "interrupted by " + Interruption::name(signal) + " at " + emu::secondsText(session.now()) +
                            " s of virtual time; the recordings are finished");
            return 128 + signal;
        }
        transcript.summary(session, runner ? &*runner : nullptr, step.status());
        std::fflush(out);
        return step.status();
    } catch (const std::exception& e) {
        report(err, e.what());
        return 1;
    }
}

}  // namespace sim
