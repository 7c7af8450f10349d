// Faulty inputs and outputs of the harness: script files that are no
// scripts, texts with a byte-order mark or binary junk, `at` times equal to
// the end of the previous line, waits that add up exactly however the
// board's steps fall, and a console file on a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "digit_counter.h"
#include "harness/recorders.h"
#include "harness/scenario.h"
#include "harness/scenario_runner.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

TEST(ScenarioFiles, ADirectoryAMissingFileAndEndlessInputAreErrors) {
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"/", "/: is a directory, not a file"},
        {"/nonexistent.txt", "/nonexistent.txt: cannot open (No such file or directory)"},
        {"/dev/zero", "/dev/zero: is not a regular file (a character device)"},
    };
    for (const Case& c : cases) {
        try {
            loadScenario(c.path);
            ADD_FAILURE() << c.path << ": loaded";
        } catch (const ScenarioError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ScenarioText, AByteOrderMarkIsSkippedAndJunkIsEscapedInMessages) {
    EXPECT_EQ(parseScenario("\xef\xbb\xbfwait 1\n", "s.txt").lines.size(), 1u);
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"\x01\xff jump", "s.txt:1: unknown command '\\x01\\xff'"},
        {std::string("ju\0mp 1", 8), "s.txt:1: unknown command 'ju\\x00mp'"},
        {std::string("wait \"a\0b\"", 11), "s.txt:1: bad duration 'a\\x00b' (seconds, or a number with s or ms)"},
        {"wait 1\n\xef\xbb\xbfwait 1", "s.txt:2: unknown command '\xef\xbb\xbfwait'"},  // a mark inside is text
        {"wait 1\xc3\xa9", "s.txt:1: bad duration '1\xc3\xa9' (seconds, or a number with s or ms)"},  // UTF-8 kept
        {"wait 1\xc3", "s.txt:1: bad duration '1\\xc3' (seconds, or a number with s or ms)"},
        {"screenshot \"\"", "s.txt:1: a screenshot needs a file name, not \"\""},
    };
    for (const Case& c : cases) {
        try {
            parseScenario(c.text, "s.txt");
            ADD_FAILURE() << c.text << ": parsed";
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(ScenarioText, SecondsAreWrittenWithEveryDigit) {
    EXPECT_EQ(secondsText(seconds(3) / 2), "1.5");
    EXPECT_EQ(secondsText(seconds(2)), "2");
    // VirtualTime counts picoseconds, so 1000 is one nanosecond, the ninth decimal.
    EXPECT_EQ(secondsText(seconds(1) + 1000), "1.000000001");
}

class ScenarioTimes : public ::testing::Test {
protected:
    ScenarioRunner::Status run(const std::string& text) {
        runner.emplace(session, parseScenario(text, "s.txt"));
        return runner->advance(seconds(5));
    }
    // Declared before the runner, which is built on it, so that it is destroyed after the runner.
    Session session{digitCounterSession()};
    std::optional<ScenarioRunner> runner;
};

TEST_F(ScenarioTimes, AnAtEqualToTheEndOfThePreviousLineIsOnTime) {
    // The wait ends at 1 + 0.5 = 1.5 s and the key press at 1.51 s, each exactly the time the next
    // line asks for.
    EXPECT_EQ(run("at 1 wait 0.5\nat 1.5 key 1 for 10ms\nat 1.51 quit"), ScenarioRunner::Status::Quit)
        << runner->message();
}

TEST_F(ScenarioTimes, AThousandWaitsOfAMillisecondEndAtOneSecond) {
    std::string text = "at 1 wait 1ms\n";
    // With the first line's wait this makes 1000, from 1 s to exactly 2 s. If each wait were
    // counted from the instruction boundary where the board had stopped, the overshoots would add
    // up and "at 2" would already be past.
    for (int i = 1; i < 1000; ++i) text += "wait 1ms\n";
    EXPECT_EQ(run(text + "at 2 quit"), ScenarioRunner::Status::Quit) << runner->message();
    EXPECT_GE(session.now(), seconds(2));
    EXPECT_LT(session.now(), seconds(2) + microseconds(1));  // one instruction boundary past it at most
}

TEST_F(ScenarioTimes, AnAtAlreadyPastSaysBothTimesWithEveryDigit) {
    // The line is only 100 ns late; with six decimals both times in the message would read 1.5.
    EXPECT_EQ(run("at 1 wait 0.5\nat 1.4999999 quit"), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message(), "s.txt:2: 'at 1.4999999 s' is already past: the script reached this line at 1.5 s");
}

TEST_F(ScenarioTimes, AConsoleFileOnAFullDiskIsAFailureNotLostText) {
    RecordOptions options;
    // This device opens normally and refuses every write for lack of space, so no failure shows
    // until there is text to write.
    options.consoleFile = "/dev/full";
    Recorders recorders(session, options);
    EXPECT_FALSE(recorders.failed());
    session.appendConsole("*** ERROR FATAL");
    // Asked while the recorders still exist: the error has to be known by now, not only when the
    // file is closed.
    EXPECT_EQ(recorders.failure(), "/dev/full: cannot write the console text (No space left on device)");
}

// Every recorder checks its writes: a full disk, or a frame file that cannot
// be created, is the recorder's failure for the front end to report, never
// an exception out of the board's run nor a file cut without a word.
TEST_F(ScenarioTimes, EveryRecorderThatCannotWriteIsAFailure) {
    const tests::ScratchDir scratch;
    // The second picture's name is taken by a folder.
    std::filesystem::create_directories(scratch.path("frames/frame-000002.png"));
    struct Case {
        RecordOptions options;
        std::string failure;
    };
    Case cases[4];
    cases[0].options.gif = "/dev/full";
    cases[0].failure = "/dev/full: cannot write the GIF (No space left on device)";
    cases[1].options.audioFile = "/dev/full";
    cases[1].failure = "/dev/full: cannot write the audio (No space left on device)";
    cases[2].options.consoleFile = "/dev/full";
    cases[2].failure = "/dev/full: cannot write the console text (No space left on device)";
    cases[3].options.frameDir = scratch.path("frames");
    cases[3].failure = scratch.path("frames/frame-000002.png") + ": cannot create (Is a directory)";
    for (Case& c : cases) {
        Session s(digitCounterSession());
        Recorders recorders(s, c.options);
        LcdFrame black;
        black.codes.fill(0xf);
        s.publishFrame(black);
        s.appendConsole("text\n");
        ASSERT_TRUE(s.runUntil(s.now() + milliseconds(100)));
        recorders.finish(s.now());
        EXPECT_EQ(recorders.failure(), c.failure);
    }
}

}  // namespace
}  // namespace emu
