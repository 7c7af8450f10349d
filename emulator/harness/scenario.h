// The scenario language (docs/album-sim.md is the user's guide): a text
// file of one command per line; `#` starts a comment.  A line may start
// with `at TIME`, which first waits until that virtual time since reset.
// The commands are those of the table in scenario_commands.cpp
// (wait, touch, key, button, screenshot, expect ..., quit).
//
// TIME and DURATION are seconds (2.5, or 2.5s) or milliseconds (300ms).  A
// word in double quotes may hold spaces and the escapes \" \\ and \n.
// Parsing checks the whole file before anything runs and reports the first
// error as FILE:LINE: message.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/scenario_command.h"

namespace emu {

struct ScenarioLine {
    int number = 0;                 // line in the file, from 1
    std::optional<VirtualTime> at;  // `at TIME` prefix
    std::unique_ptr<ScenarioCommand> command;
};

struct Scenario {
    std::string file;  // as named in messages
    std::vector<ScenarioLine> lines;
};

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A UTF-8 byte-order mark at the start is skipped.  Errors show any byte
// that is not printable text as an escape (printableText).
Scenario parseScenario(const std::string& text, const std::string& file);
// The file's text, at most kMaxScenarioSize bytes: a directory, a file that
// cannot be read or one longer than that is a ScenarioError.
Scenario loadScenario(const std::string& path);
constexpr std::size_t kMaxScenarioSize = 1024 * 1024;

// `text` with control characters other than newline and tab, and bytes
// that are not UTF-8, written as escapes (\xNN), so that a message never
// sends raw bytes to a terminal; valid UTF-8 (Spanish accents) is kept.
std::string printableText(std::string_view text);
// A virtual time in seconds with every digit it has: "1.5", "0.000000001".
std::string secondsText(VirtualTime t);

}  // namespace emu
