/*
 * Runs the emulated board without a window, in short steps of virtual time, until a script, GDB, a
 * time limit or a failure ends the run. Each pass advances the session through one driver, the
 * script runner, GDB or the session itself, then reports faults, changes of the digit and LEDs,
 * and recorder failures. Console text and state lines share `out`; messages go to `err`, and the
 * return value is 0 or 1.
 */
#include "headless.h"

#include <memory>
#include <optional>

#include "debugger.h"
#include "harness/firmware_faults.h"
#include "harness/recorders.h"
#include "harness/scenario_runner.h"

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

}  // namespace

int runHeadless(const Options& o, FILE* out, FILE* err) {
    try {
        std::optional<emu::Scenario> script;
        if (!o.script.empty()) script = emu::loadScenario(o.script);

        emu::Session session(sessionOptions(o, false));
        emu::Recorders recorders(session, recordOptions(o));
        // Tracks whether console text left a line open, so that a state line can start on a fresh
        // one.
        bool atLineStart = true;
        session.addConsoleListener([&](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), out);
            if (!text.empty()) atLineStart = text.back() == '\n';
        });

        std::optional<emu::ScenarioRunner> runner;
        if (script) runner.emplace(session, std::move(*script));
        std::unique_ptr<emu::gdb::GdbServer> gdb = startDebugger(o, session, err);
        bool debugged = false;  // a GDB has connected
        // Under GDB without --for, the run lasts until GDB leaves.
        const bool untilScriptEnds = runner && !o.seconds;
        // The largest value stands for no end. Otherwise seconds become picoseconds: 2.5 s is
        // 2.5e12.
        const emu::VirtualTime end =
            untilScriptEnds || (gdb && !o.seconds)
                ? UINT64_MAX
                : static_cast<emu::VirtualTime>(o.seconds.value_or(kDefaultHeadlessSeconds) * 1e12);

        emu::FirmwareFaults faults(session);
        int status = 0;
        std::string last;
        for (;;) {
            const emu::VirtualTime target = std::min(end, session.now() + kStep);
            bool running = true;
            // A script that finishes under --for does not end the run: its status is no longer
            // Running, so later passes take the branches below until `end`.
            if (runner && runner->status() == emu::ScenarioRunner::Status::Running) {
                emu::ScenarioRunner::Status s = runner->advance(target);
                if (s == emu::ScenarioRunner::Status::Failed) {
                    std::fprintf(err, "album-sim: %s\n", runner->message().c_str());
                    status = 1;
                    running = false;
                } else if (s == emu::ScenarioRunner::Status::Quit ||
                           (s == emu::ScenarioRunner::Status::Finished && untilScriptEnds)) {
                    running = false;
                }
            } else if (gdb) {
                // Sleeps for GDB only while the firmware is stopped; a running one is polled
                // without waiting.
                gdb->serve(gdb->stopped() ? kDebuggerWaitMs : 0);
                debugged = debugged || gdb->connected();
                // `debugged` tells a GDB that has left from one that has not come yet, so the run
                // does not end before the first connection.
                if (gdb->killed() || (debugged && !gdb->connected() && !o.seconds)) {
                    running = false;
                } else if (!gdb->runUntil(target)) {
                    std::fprintf(err, "album-sim: %s\n", gdb->haltMessage().c_str());
                    status = 1;
                    running = false;
                }
            } else if (untilScriptEnds) {
                running = false;  // a script with no command: nothing to wait for
            } else if (!session.runUntil(target)) {
                std::fprintf(err, "album-sim: %s\n", session.haltMessage().c_str());
                status = 1;
                running = false;
            }
            // Polled before the loop can break, so faults of the last step are reported too.
            for (const emu::FirmwareFault& f : faults.poll())
                std::fprintf(err, "album-sim: %s\n", emu::describe(f).c_str());
            std::string state = boardState(session.board());
            if (state != last) {
                std::fprintf(out, "%s[%9.3f s] %s\n", atLineStart ? "" : "\n",
                             emu::toMilliseconds(session.now()) / 1000, state.c_str());
                atLineStart = true;
                last = state;
            }
            if (recorders.failed()) {
                std::fprintf(err, "album-sim: %s\n", recorders.failure().c_str());
                status = 1;
                running = false;
            }
            if (!running || session.now() >= end) break;
        }
        // Reached however the loop ended, failures included, with the time at which the run
        // stopped.
        recorders.finish(session.now());
        std::fflush(out);
        if (o.log) std::fputs(session.board().log().repeats().c_str(), err);
        // A fatal firmware fault makes the run fail even when it otherwise ended normally.
        if (status == 0 && faults.endedFatally()) status = 1;
        return status;
    } catch (const std::exception& e) {
        std::fprintf(err, "album-sim: %s\n", e.what());
        return 1;
    }
}

}  // namespace sim
