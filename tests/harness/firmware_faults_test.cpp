// The firmware's bad ends as a run sees them: each kind reported once, with
// the time and where the core was, and whether the firmware goes on.
#include "harness/firmware_faults.h"

#include <gtest/gtest.h>

#include "board/bootrom/layout.h"
#include "digit_counter.h"

namespace emu {
namespace {

class FirmwareFaultsTest : public ::testing::Test {
protected:
    Session session{digitCounterSession()};
    FirmwareFaults faults{session};
};

TEST_F(FirmwareFaultsTest, EachKindIsReportedOnceWithWhereTheCoreWas) {
    EXPECT_TRUE(faults.poll().empty());
    session.appendConsole("\n\n*** ERROR FATAL: ejecutando isr_UNDEF_dummy\n");
    std::vector<FirmwareFault> seen = faults.poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::FatalMessage);
    EXPECT_TRUE(seen[0].fatal);
    EXPECT_EQ(seen[0].what, "the firmware's fatal message \"*** ERROR FATAL: ejecutando isr_UNDEF_dummy\"");
    EXPECT_EQ(describe(seen[0]).rfind("at 0.", 0), 0u) << describe(seen[0]);
    EXPECT_NE(describe(seen[0]).find("(pc 0x0c"), std::string::npos) << describe(seen[0]);
    session.appendConsole("*** ERROR FATAL: again\n");
    seen = faults.poll();
    EXPECT_TRUE(seen.empty());  // once per kind

    for (VirtualTime t = 0; t < seconds(5) && seen.empty(); t += milliseconds(10)) {
        ASSERT_TRUE(session.runUntil(t));
        seen = faults.poll();  // the counter comes to E at its 15th step
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::CheckFailed);
    EXPECT_EQ(seen[0].what, "E on the digit (a check failed)");

    session.board().cpu().setPc(BOOTROM_HALT);  // where a return from main lands
    seen = faults.poll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FirmwareFault::Kind::ReturnedFromMain);
    EXPECT_EQ(faults.seen().size(), 3u);
    EXPECT_TRUE(faults.endedFatally());
}

}  // namespace
}  // namespace emu
