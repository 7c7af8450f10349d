// album-sim: the photo album on the emulated S3CEV40 board, in a window or
// headless (see usage() in options.cpp and docs/album-sim.md).
#include <cstdio>
#include <memory>
#include <optional>

#include "debugger.h"
#include "harness/recorders.h"
#include "harness/scenario_runner.h"
#include "headless.h"
#include "options.h"
#include "paths.h"
#include "report.h"
#include "window.h"

namespace {

int runWindow(const sim::Options& o) {
    try {
        sim::Window::checkDisplay();
        std::optional<emu::Scenario> script;
        if (!o.script.empty()) script = emu::loadScenario(o.script);
        emu::Session session(sim::sessionOptions(o, true));
        session.addConsoleListener([](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        });
        emu::Recorders recorders(session, sim::recordOptions(o));
        std::optional<emu::ScenarioRunner> runner;
        if (script) runner.emplace(session, std::move(*script));
        std::unique_ptr<emu::gdb::GdbServer> gdb = sim::startDebugger(o, session, stderr);
        sim::Window window(session, o);
        window.setDebugger(gdb.get());
        int status = window.run(runner ? &*runner : nullptr);
        recorders.finish(session.now());
        if (recorders.failed()) {
            sim::report(stderr, recorders.failure());
            status = 1;
        }
        return status;
    } catch (const std::exception& e) {
        sim::report(stderr, e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options o;
    std::string error;
    if (!sim::parseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "album-sim: %s\n%s", error.c_str(), sim::usage().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(sim::usage().c_str(), stdout);
        return 0;
    }
    if (!sim::checkPaths(o, error)) {
        std::fprintf(stderr, "album-sim: %s\n", error.c_str());
        return 1;
    }
    if (o.headless) {
        // Whole lines as they come, so that the output keeps its order
        // with stderr's messages when both go to one place.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return sim::runHeadless(o, stdout, stderr);
    }
    return runWindow(o);
}
