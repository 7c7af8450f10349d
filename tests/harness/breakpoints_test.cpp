// Breakpoints with owners on the counter program: an address stays set
// while any owner holds it, whoever else lets it go (the harness's own runs
// to a symbol included).
#include <gtest/gtest.h>

#include "board/bootrom/layout.h"
#include "digit_counter.h"
#include "harness/firmware.h"

namespace emu {
namespace {

class BreakpointsTest : public ::testing::Test {
protected:
    BreakpointsTest() : fw(digitCounterFirmware()), bp(fw.breakpoints()), waitStep(fw.address("wait_step")) {}
    // Whether a run of 300 ms (three steps of the counter) stops at wait_step.
    bool stopsAtWaitStep() {
        RunResult r = fw.run(milliseconds(300));
        return r.reason == RunResult::Reason::Breakpoint && r.address == waitStep;
    }

    Firmware fw;
    Breakpoints& bp;
    std::uint32_t waitStep;
};

TEST_F(BreakpointsTest, AnAddressStaysSetUntilItsLastOwnerLetsGo) {
    const Breakpoints::Owner test = bp.newOwner("test");
    const Breakpoints::Owner debugger = bp.newOwner("debugger");
    EXPECT_TRUE(bp.add(test, waitStep));
    EXPECT_FALSE(bp.add(test, waitStep)) << "an owner holds an address once";
    EXPECT_TRUE(bp.add(debugger, waitStep));
    EXPECT_EQ(bp.owners(waitStep), (std::vector<std::string>{"test", "debugger"}));

    EXPECT_TRUE(bp.remove(test, waitStep));
    EXPECT_FALSE(bp.remove(test, waitStep)) << "no longer held";
    EXPECT_TRUE(bp.isSet(waitStep));
    EXPECT_TRUE(stopsAtWaitStep()) << "the debugger's still holds";
    bp.removeAll(debugger);
    EXPECT_FALSE(bp.isSet(waitStep));
    EXPECT_TRUE(bp.addresses(debugger).empty());
    fw.step();  // off the breakpoint just reported
    EXPECT_FALSE(stopsAtWaitStep());
}

// runUntil sets and lets go of its own breakpoint; a test's at the same
// address outlives it.
TEST_F(BreakpointsTest, ARunToASymbolKeepsOtherOwnersBreakpoints) {
    const Breakpoints::Owner test = bp.newOwner("test");
    bp.add(test, waitStep);
    ASSERT_EQ(fw.runUntil("wait_step", seconds(1)).reason, RunResult::Reason::Breakpoint);
    EXPECT_EQ(bp.owners(waitStep), std::vector<std::string>{"test"});
    EXPECT_TRUE(stopsAtWaitStep());
}

// From a breakpoint, a step runs its instruction and a run goes on to the
// next hit, one count's instructions later, as without the step.
TEST_F(BreakpointsTest, AStepFromABreakpointRunsItsInstructionOnly) {
    const Breakpoints::Owner test = bp.newOwner("test");
    bp.add(test, waitStep);
    ASSERT_TRUE(stopsAtWaitStep());
    Timing& timing = fw.board().timing();
    std::uint64_t first = timing.instructions();
    ASSERT_TRUE(stopsAtWaitStep());
    const std::uint64_t period = timing.instructions() - first;
    first = timing.instructions();
    RunResult r = fw.step();
    EXPECT_EQ(r.reason, RunResult::Reason::Stepped);
    EXPECT_EQ(r.address, waitStep + 4);
    EXPECT_EQ(fw.board().cpu().pc(), waitStep + 4);
    ASSERT_TRUE(stopsAtWaitStep());
    EXPECT_EQ(timing.instructions() - first, period);
}

// idle() holds the parked thread's trap as its own while it runs.
TEST_F(BreakpointsTest, IdlingKeepsATestsBreakpointOnTheParkingTrap) {
    const Breakpoints::Owner test = bp.newOwner("test");
    fw.park();
    bp.add(test, BOOTROM_RETURN_TRAP);
    const VirtualTime end = fw.now() + milliseconds(10);
    EXPECT_EQ(fw.idle(milliseconds(10)).reason, RunResult::Reason::TimeReached);
    EXPECT_EQ(fw.now(), end);
    EXPECT_EQ(bp.owners(BOOTROM_RETURN_TRAP), std::vector<std::string>{"test"});
    EXPECT_FALSE(fw.board().idle()) << "the core is awake again";
}

TEST_F(BreakpointsTest, AnUnknownOwnerIsRefused) {
    EXPECT_THROW(bp.add(7, waitStep), std::invalid_argument);
    EXPECT_FALSE(bp.isSet(waitStep));
}

}  // namespace
}  // namespace emu
