// The scenario language: which lines it takes and how bad ones are reported.
#include <gtest/gtest.h>

#include "harness/scenario.h"

namespace emu {
namespace {

// Every command in its forms: each line parses into one line of the
// scenario; what the commands do is in scenario_runs_test.cpp.
TEST(ScenarioParser, AcceptsEveryCommandInItsForms) {
    // Mixed case in `BUTTON Right` and `AUTO-CALIBRATE On` pins down that command words and their
    // arguments match in either case. The raw string holds escaped quotes, a backslash-n escape
    // and a trailing comment, so the parser has to find the closing quote before it looks for `#`.
    // No entry may start with `at`, since the loop expects the time to be unset.
    const char* lines[] = {
        "wait 0.001",
        "wait 2.5s",
        "touch 160 120",
        "touch 0 239 for 300ms",
        "key b for 1s",
        "BUTTON Right",
        "button left for 50ms",
        "screenshot out/menu.png",
        "expect digit E within 2",
        "expect digit blank",
        R"(expect console "*** ERROR FATAL: \"x\"\n" # comment)",
        "calibrate",
        "calibrate within 20",
        "auto-calibrate off",
        "AUTO-CALIBRATE On",
        "quit",
    };
    for (const char* text : lines) {
        Scenario s = parseScenario(text, "t.txt");
        // Fatal, because the checks below index `lines[0]`.
        ASSERT_EQ(s.lines.size(), 1u) << text;
        EXPECT_NE(s.lines[0].command, nullptr) << text;
        EXPECT_FALSE(s.lines[0].at) << text;
    }
    // A bare number counts as seconds and `ms` as milliseconds, so 2.5 gives 2500 ms and 3000ms
    // stays 3000 ms. The times have to rise from line to line, or the parse throws.
    Scenario s = parseScenario("at 2.5 touch 0 239 for 300ms\nAt 3000ms quit", "t.txt");
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].at, milliseconds(2500));
    EXPECT_EQ(s.lines[1].at, milliseconds(3000));
}

TEST(ScenarioParser, CommentsAndBlankLinesKeepLineNumbers) {
    // Numbers count from 1 over the raw text: the comment, the blank line and the tab-indented
    // comment take 1, 2 and 4, which leaves `wait` at 3 and `quit` at 5.
    Scenario s = parseScenario("# a scenario\n\n  wait 1\n\t# more\nquit", "s.txt");
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].number, 3);
    EXPECT_EQ(s.lines[1].number, 5);
    EXPECT_EQ(s.file, "s.txt");
}

TEST(ScenarioParser, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each error is the whole message, so rewording one in the parser means changing it here too.
    // Durations such as `0x10`, `1e3` and `+1` are forms that strtod would take; the scenario
    // language refuses them.
    const Case cases[] = {
        {"wait 1\njump 3\n", "bad.txt:2: unknown command 'jump'"},
        {"touch 320 10\n", "bad.txt:1: bad x (0 to 319): '320'"},
        {"touch 10\n", "bad.txt:1: missing y"},
        {"touch 1 2 for\n", "bad.txt:1: missing a duration"},
        {"key G\n", "bad.txt:1: a key is 0 to 9 or A to F, not 'G'"},
        {"button middle\n", "bad.txt:1: a button is left or right, not 'middle'"},
        {"wait -1\n", "bad.txt:1: bad duration '-1' (seconds, or a number with s or ms)"},
        {"wait 2min\n", "bad.txt:1: bad duration '2min' (seconds, or a number with s or ms)"},
        {"wait 0x10\n", "bad.txt:1: bad duration '0x10' (seconds, or a number with s or ms)"},
        {"wait 1e3\n", "bad.txt:1: bad duration '1e3' (seconds, or a number with s or ms)"},
        {"wait 1.5.0\n", "bad.txt:1: bad duration '1.5.0' (seconds, or a number with s or ms)"},
        {"wait +1\n", "bad.txt:1: bad duration '+1' (seconds, or a number with s or ms)"},
        {"wait .\n", "bad.txt:1: bad duration '.' (seconds, or a number with s or ms)"},
        {"at 1E3 quit\n", "bad.txt:1: bad time '1E3' (seconds, or a number with s or ms)"},
        {"expect digit 10\n", "bad.txt:1: a digit is 0 to 9, A to F or blank, not '10'"},
        {"expect led on\n",
         "bad.txt:1: expect digit, expect console, expect text, expect screen, expect sound, expect silence or "
         "expect volume, not 'expect led'"},
        {"expect console \"open\n", "bad.txt:1: unterminated quoted text"},
        {"expect console \"\"\n", "bad.txt:1: the expected console text is empty"},
        {"quit now\n", "bad.txt:1: unexpected 'now' after the command"},
        {"calibrate 20\n", "bad.txt:1: unexpected '20' after the command"},
        {"auto-calibrate maybe\n", "bad.txt:1: auto-calibrate takes on or off, not 'maybe'"},
        {"at 5\n", "bad.txt:1: 'at' needs a time and a command"},
        {"at soon quit\n", "bad.txt:1: bad time 'soon' (seconds, or a number with s or ms)"},
        {"at 5 wait 1\nat 4 quit\n", "bad.txt:2: 'at' times must not go back (this one is before the previous 'at')"},
    };
    for (const Case& c : cases) {
        try {
            parseScenario(c.text, "bad.txt");
            // Reached only when the parse did not throw; the failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScenarioError& e) {
            // The std::string makes this compare text; two `const char*` would compare addresses.
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// An unopenable file throws the same type as a syntax error, so one handler covers both.
TEST(ScenarioParser, MissingFileIsReported) { EXPECT_THROW(loadScenario("/nonexistent/scenario.txt"), ScenarioError); }

}  // namespace
}  // namespace emu
