// The scenario language: what good lines mean and how bad ones are reported.
#include <gtest/gtest.h>

#include "script.h"

namespace sim {
namespace {

using emu::milliseconds;
using K = Command::Kind;

// Parses a single line and hands back its only command. A function that returns a value cannot use
// ASSERT, so a wrong count is recorded and an empty result gives a default Command instead of an
// access past the end.
Command one(const std::string& line) {
    Script s = parseScript(line + "\n", "t.txt");
    EXPECT_EQ(s.commands.size(), 1u) << line;
    return s.commands.empty() ? Command{} : s.commands[0];
}

TEST(ScriptParser, CommandsAndTheirArguments) {
    Command c = one("touch 160 120");
    EXPECT_EQ(c.kind, K::Touch);
    EXPECT_EQ(c.x, 160);
    EXPECT_EQ(c.y, 120);
    EXPECT_EQ(c.duration, kDefaultHold);
    // Without an "at" prefix the optional time stays empty, which differs from a time of 0.
    EXPECT_FALSE(c.at);

    // The "at" time is a bare number in seconds, 2.5 giving 2500 ms, while "for" replaces the
    // default hold and accepts a unit.
    c = one("at 2.5 touch 0 239 for 300ms");
    EXPECT_EQ(*c.at, milliseconds(2500));
    EXPECT_EQ(c.duration, milliseconds(300));

    // Key names are hexadecimal digits in either case: b is key 11.
    c = one("key b for 1s");
    EXPECT_EQ(c.kind, K::Key);
    EXPECT_EQ(c.key, 11);
    EXPECT_EQ(c.duration, milliseconds(1000));

    // Command words and their arguments are matched without regard to case.
    c = one("BUTTON Right");
    EXPECT_EQ(c.kind, K::Button);
    EXPECT_TRUE(c.rightButton);

    c = one("wait 0.001");
    EXPECT_EQ(c.kind, K::Wait);
    EXPECT_EQ(c.duration, milliseconds(1));

    // For an expect, duration holds the "within" limit, not a hold time. E is stored as its
    // hexadecimal value, 14.
    c = one("expect digit E within 2");
    EXPECT_EQ(c.kind, K::ExpectDigit);
    EXPECT_EQ(c.digit, 14);
    EXPECT_EQ(c.duration, milliseconds(2000));
    // Blank is -1, outside the 0 to 15 that the digits use.
    EXPECT_EQ(one("expect digit blank").digit, -1);

    // In a raw string the parser receives the backslashes themselves and must turn \" and \n into
    // a quote and a newline. The # after the closing quote starts a comment and adds nothing to
    // the text.
    c = one(R"(expect console "*** ERROR FATAL: \"x\"\n" # comment)");
    EXPECT_EQ(c.kind, K::ExpectConsole);
    EXPECT_EQ(c.text, "*** ERROR FATAL: \"x\"\n");
    // No "within" means a limit of 0: the check is made at once.
    EXPECT_EQ(c.duration, 0u);

    c = one("screenshot out/menu.png");
    EXPECT_EQ(c.kind, K::Screenshot);
    EXPECT_EQ(c.text, "out/menu.png");
    EXPECT_EQ(one("quit").kind, K::Quit);
}

TEST(ScriptParser, CommentsAndBlankLinesKeepLineNumbers) {
    Script s = parseScript("# a scenario\n\n  wait 1\n\t# more\nquit", "s.txt");
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_EQ(s.commands[1].line, 5);
    EXPECT_EQ(s.file, "s.txt");
}

TEST(ScriptParser, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Two cases fail on their second line, after a good first one, which shows that the number is
    // the failing line's and not a constant.
    const Case cases[] = {
        {"wait 1\njump 3\n", "bad.txt:2: unknown command 'jump'"},
        {"touch 320 10\n", "bad.txt:1: bad x (0 to 319): '320'"},
        {"touch 10\n", "bad.txt:1: missing y"},
        {"touch 1 2 for\n", "bad.txt:1: missing a duration"},
        {"key G\n", "bad.txt:1: a key is 0 to 9 or A to F, not 'G'"},
        {"button middle\n", "bad.txt:1: a button is left or right, not 'middle'"},
        {"wait -1\n", "bad.txt:1: bad duration '-1' (seconds, or a number with s or ms)"},
        {"wait 2min\n", "bad.txt:1: bad duration '2min' (seconds, or a number with s or ms)"},
        {"expect digit 10\n", "bad.txt:1: a digit is 0 to 9, A to F or blank, not '10'"},
        {"expect led on\n", "bad.txt:1: expect digit or expect console, not 'expect led'"},
        {"expect console \"open\n", "bad.txt:1: unterminated quoted text"},
        {"expect console \"\"\n", "bad.txt:1: the expected console text is empty"},
        {"quit now\n", "bad.txt:1: unexpected 'now' after the command"},
        {"at 5\n", "bad.txt:1: 'at' needs a time and a command"},
        {"at 5 wait 1\nat 4 quit\n", "bad.txt:2: 'at' times must not go back (this one is before the previous 'at')"},
    };
    for (const Case& c : cases) {
        try {
            parseScript(c.text, "bad.txt");
            // A non-fatal failure lets the remaining cases run. An exception of another type is
            // not caught here and fails the test.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(ScriptParser, MissingFileIsReported) { EXPECT_THROW(loadScript("/nonexistent/scenario.txt"), ScriptError); }

}  // namespace
}  // namespace sim
