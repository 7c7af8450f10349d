// What the harness keeps of a long run stays bounded: a firmware that
// writes the digit in a loop for 10 virtual minutes (some ten million
// changes), and a console that prints for ever, leave the memory flat.
#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

#include "harness/firmware_faults.h"
#include "harness/scenario_runner.h"

namespace emu {
namespace {

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

SessionOptions digitLoopSession() {
    SessionOptions o;
    o.elf = ALBUM_DIGIT_LOOP_ELF;
    o.album = "";
    return o;
}

TEST(LongRun, TenVirtualMinutesOfDigitWritesKeepTheMemoryFlat) {
    Session session(digitLoopSession());
    FirmwareFaults faults(session);
    ASSERT_TRUE(session.runUntil(seconds(10)));  // warmed up
    const long before = residentKb();
    for (VirtualTime t = seconds(20); t <= seconds(600); t += seconds(10)) {
        ASSERT_TRUE(session.runUntil(t));
        for (const FirmwareFault& f : faults.poll()) ADD_FAILURE() << describe(f);
    }
    const SevenSegment& segs = session.board().segs();
    EXPECT_GT(segs.changes(), 8000000u);
    EXPECT_LE(segs.history().size(), SevenSegment::kHistoryKept);
    EXPECT_EQ(segs.history().back().latch, segs.latch());
    // Unbounded, the history alone would have grown by more than 150 MB.
    EXPECT_LT(residentKb() - before, 4 * 1024) << "KB grown";
}

TEST(LongRun, TheConsoleKeepsItsEndAndExpectConsoleStillSeesNewText) {
    Session session(digitLoopSession());
    const std::string line(1000, 'x');
    for (int i = 0; i < 10000; ++i) session.appendConsole(line + "\n");  // 10 MB
    EXPECT_LE(session.console().size(), 2 * Session::kConsoleKept);
    EXPECT_EQ(session.consoleBytes(), 10000u * 1001);
    ScenarioRunner runner(session, parseScenario("expect console \"listo\" within 1\nquit", "s.txt"));
    EXPECT_EQ(runner.advance(session.now() + milliseconds(10)), ScenarioRunner::Status::Running);
    session.appendConsole("lis");
    session.appendConsole("to");  // across two looks
    EXPECT_EQ(runner.advance(session.now() + milliseconds(10)), ScenarioRunner::Status::Quit) << runner.message();
}

}  // namespace
}  // namespace emu
