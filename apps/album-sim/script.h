// The scenario language of album-sim (docs/album-sim.md has the user's
// guide).  A script is a text file of one command per line; `#` starts a
// comment.  A line may start with `at TIME`, which first waits until that
// virtual time.  Commands:
//
//     wait DURATION
//     touch X Y [for DURATION]          X, Y: LCD pixels; held 0.2 s by default
//     key K [for DURATION]              K: 0-9 or A-F
//     button left|right [for DURATION]
//     screenshot FILE                   the LCD as a PNG
//     expect digit V [within DURATION]  V: 0-9, A-F or blank
//     expect console "TEXT" [within DURATION]
//     quit
//
// TIME and DURATION are seconds (2.5, or 2.5s) or milliseconds (300ms).
// Parsing checks the whole file before anything runs and reports the first
// error as FILE:LINE: message.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/time.h"

namespace sim {

struct Command {
    enum class Kind { Wait, Touch, Key, Button, Screenshot, ExpectDigit, ExpectConsole, Quit };

    Kind kind = Kind::Wait;
    int line = 0;
    std::optional<emu::VirtualTime> at;  // `at TIME` prefix
    emu::VirtualTime duration = 0;       // wait, hold time of touch/key/button, `within` of expect
    int x = 0, y = 0;                    // touch
    int key = 0;                         // key code 0 to 15
    bool rightButton = false;            // button
    int digit = -1;                      // expect digit: 0 to 15, or -1 for blank
    std::string text;                    // screenshot file, expected console text
};

struct Script {
    std::string file;
    std::vector<Command> commands;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Default hold time of touch, key and button.
constexpr emu::VirtualTime kDefaultHold = emu::milliseconds(200);

Script parseScript(const std::string& text, const std::string& file);
Script loadScript(const std::string& path);

}  // namespace sim
