// What a scenario command is: the table entry that names and parses it,
// the reader of its arguments, and the object that runs it on a session.
//
// Adding a command (docs/harness.md has a worked example):
//   1. write a class derived from ScenarioCommand in scenario_commands.cpp
//      (or in a file of its own for a family of commands): start() does
//      the command, or its first part, and says what comes next; resume()
//      is called at the time start() (or the last resume()) asked for;
//   2. write its parse function, which reads its arguments from a
//      ScenarioArgs (errors through ScenarioArgs::fail, never a throw of
//      its own: the parser adds the file and line);
//   3. add a line to the table in scenarioCommands().
// Nothing else changes: the parser looks the command up by its leading
// words, the runner knows commands only through this interface.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time.h"
#include "harness/session.h"

namespace emu {

// What a command tells the runner after each of its parts.
//
// A part is due at a virtual time of the script's own clock, which the
// board reaches at the first instruction boundary at or after it (the
// session's now() may be a little later).  resumeAfter(d) counts from the
// time the part was due, so that waits add up exactly: a thousand waits of
// 1 ms end at 1 s, whatever the boundaries in between.
struct ScenarioStep {
    enum class Kind { Done, ResumeAfter, ResumeAt, Quit, Fail };
    Kind kind = Kind::Done;
    VirtualTime at = 0;   // ResumeAfter: the time from this part to the next; ResumeAt: the next part's time
    std::string message;  // Fail: what was expected and what was seen

    static ScenarioStep done() { return {}; }
    static ScenarioStep resumeAfter(VirtualTime d) { return {Kind::ResumeAfter, d, {}}; }
    static ScenarioStep resumeAt(VirtualTime t) { return {Kind::ResumeAt, t, {}}; }
    static ScenarioStep quit() { return {Kind::Quit, 0, {}}; }
    static ScenarioStep fail(std::string m) { return {Kind::Fail, 0, std::move(m)}; }
};

// One parsed command of a scenario, run once.
class ScenarioCommand {
public:
    virtual ~ScenarioCommand() = default;
    // The command's turn has come (its `at` time, or the previous command
    // is done): does it, or its first part.
    virtual ScenarioStep start(Session& session) = 0;
    // The time the last step asked for has come.
    virtual ScenarioStep resume(Session&) { return ScenarioStep::done(); }
    // An `expect ...` line: a run's summary counts those that held.
    virtual bool expectation() const { return false; }
};

// The words of a command after its name, read in order.  Every reader
// fails with the message the user sees (the parser adds FILE:LINE).
class ScenarioArgs {
public:
    explicit ScenarioArgs(std::vector<std::string> words) : words_(std::move(words)) {}

    [[noreturn]] void fail(const std::string& message) const;
    bool atEnd() const { return pos_ >= words_.size(); }
    // The next word; "missing WHAT" when there is none.
    const std::string& word(const char* what);
    // The next word in lower case (keywords and names are case-blind).
    std::string keyword(const char* what);
    // A whole number from lo to hi: "missing NAME", "bad NAME (LO to HI): 'word'".
    int integer(const char* name, int lo, int hi);
    // A duration: seconds (2.5, 2.5s) or milliseconds (300ms).
    VirtualTime duration();
    // `KEYWORD DURATION` when the next word is KEYWORD, else `fallback`.
    VirtualTime optionalDuration(const char* keyword, VirtualTime fallback);
    // True, and the word taken, when the next word is KEYWORD.
    bool optionalKeyword(const char* keyword);

private:
    std::vector<std::string> words_;
    std::size_t pos_ = 0;
};

// A time or duration word (2.5, 2.5s, 300ms); none when malformed,
// negative or beyond a million seconds.
std::optional<VirtualTime> parseScenarioTime(const std::string& word);
// 0-9 or A-F (either case) as 0 to 15.
std::optional<int> parseHexDigit(const std::string& word);

// A command of the language: its leading words and its parser.
struct ScenarioCommandType {
    std::string_view name;  // "touch", "expect digit": matched case-blind, word by word
    std::unique_ptr<ScenarioCommand> (*parse)(ScenarioArgs& args);
};

// Every command of the language (scenario_commands.cpp).
const std::vector<ScenarioCommandType>& scenarioCommands();

}  // namespace emu
