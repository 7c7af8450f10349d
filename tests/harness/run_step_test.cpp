// The front ends' run step: who drives the board (the script while it
// runs, then the debugger, else a free run), when the run is over, and the
// failures it reports and sums up in its verdict.
#include "harness/run_step.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "digit_counter.h"

namespace emu {
namespace {

// A debugger that runs the board as asked unless it holds the core, and
// notes each target it is given.
class FakeDebugger : public Debugger {
public:
    explicit FakeDebugger(Session& session) : session_(session) {}
    bool runUntil(VirtualTime target) override {
        targets.push_back(target);
        if (halts) return false;
        if (!holds) session_.runUntil(target);
        return true;
    }
    bool stopped() const override { return holds; }
    const std::string& haltMessage() const override { return halt_; }

    bool holds = false;
    bool halts = false;
    std::vector<VirtualTime> targets;

private:
    Session& session_;
    std::string halt_ = "the core halted";
};

class RunStepTest : public ::testing::Test {
protected:
    RunStepTest() : session(digitCounterSession()), faults(session), debugger(session) {}

    RunStep& start(const std::string& script, bool withDebugger, bool endWithScript) {
        step.reset();
        runner.reset();
        if (!script.empty()) runner.emplace(session, parseScenario(script, "s.txt"));
        step.emplace(session, faults,
                     RunDrivers{runner ? &*runner : nullptr, withDebugger ? &debugger : nullptr, endWithScript},
                     [this](const std::string& m) { reports.push_back(m); });
        return *step;
    }

    Session session;
    FirmwareFaults faults;
    FakeDebugger debugger;
    std::optional<ScenarioRunner> runner;
    std::optional<RunStep> step;
    std::vector<std::string> reports;
};

using Outcome = RunStep::Outcome;

// The script drives the inputs and expectations, but the board runs
// through the debugger, which may hold it: the script's time then stands
// still too.
TEST_F(RunStepTest, TheScriptRunsTheBoardThroughTheDebuggerWhichMayHoldIt) {
    RunStep& s = start("wait 100ms", true, false);
    EXPECT_EQ(s.advance(milliseconds(50)), Outcome::Ran);
    EXPECT_TRUE(s.scriptRunning());
    EXPECT_EQ(debugger.targets, std::vector<VirtualTime>{milliseconds(50)});
    debugger.holds = true;
    const VirtualTime held = session.now();
    EXPECT_EQ(s.advance(milliseconds(150)), Outcome::Held);
    EXPECT_EQ(session.now(), held);
    EXPECT_TRUE(s.scriptRunning());
    debugger.holds = false;
    EXPECT_EQ(s.advance(milliseconds(150)), Outcome::Ran);  // the script ends at 100 ms
    EXPECT_FALSE(s.scriptRunning());
    EXPECT_EQ(debugger.targets.back(), milliseconds(100));
    EXPECT_EQ(s.advance(milliseconds(200)), Outcome::Ran);
    EXPECT_EQ(debugger.targets.back(), milliseconds(200));
    debugger.holds = true;
    EXPECT_EQ(s.advance(milliseconds(300)), Outcome::Held);
    EXPECT_LT(session.now(), milliseconds(300));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(s.status(), 0);
}

TEST_F(RunStepTest, WithoutScriptOrDebuggerTheBoardRunsFree) {
    RunStep& s = start("", false, false);
    EXPECT_EQ(s.advance(milliseconds(250)), Outcome::Ran);
    EXPECT_GE(session.now(), milliseconds(250));
    EXPECT_EQ(s.status(), 0);
}

TEST_F(RunStepTest, ARunThatEndsWithItsScriptEndsWhenTheScriptDoesOrQuits) {
    struct Case {
        const char* script;
        bool withDebugger;
        Outcome first;
    };
    const Case cases[] = {
        {"wait 10ms", false, Outcome::Ended},    {"wait 10ms", true, Outcome::Ended},
        {"quit\nwait 9", false, Outcome::Ended}, {"# no command", false, Outcome::Ended},  // nothing to wait for
        {"# no command", true, Outcome::Ran},                                              // the debugger drives
    };
    for (const Case& c : cases) {
        Session fresh(digitCounterSession());
        FirmwareFaults freshFaults(fresh);
        FakeDebugger freshDebugger(fresh);
        ScenarioRunner script(fresh, parseScenario(c.script, "s.txt"));
        RunStep s(fresh, freshFaults, {&script, c.withDebugger ? &freshDebugger : nullptr, true},
                  [](const std::string&) {});
        EXPECT_EQ(s.advance(milliseconds(100)), c.first) << c.script;
        EXPECT_EQ(s.status(), 0) << c.script;
    }
}

TEST_F(RunStepTest, FailuresAreReportedOnceAndFailTheVerdict) {
    RunStep& s = start("expect digit 9", false, false);
    EXPECT_EQ(s.advance(milliseconds(10)), Outcome::Failed);
    EXPECT_EQ(reports, std::vector<std::string>{"s.txt:1: expected the digit to show 9; it shows blank"});
    EXPECT_EQ(s.status(), 1);

    RunStep& d = start("", true, false);
    debugger.halts = true;
    EXPECT_EQ(d.advance(milliseconds(10)), Outcome::Failed);
    EXPECT_EQ(reports.back(), "the core halted");
    EXPECT_EQ(d.status(), 1);

    RunStep& r = start("", false, false);
    EXPECT_EQ(r.advance(milliseconds(10)), Outcome::Ran);
    r.fail("cannot write frames/frame-000001.png");
    EXPECT_EQ(reports.back(), "cannot write frames/frame-000001.png");
    EXPECT_EQ(r.status(), 1);
}

}  // namespace
}  // namespace emu
