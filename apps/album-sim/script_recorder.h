// --record-script FILE: what a person does in the window, written as a
// scenario (docs/album-sim.md) that `album-sim --headless --script FILE`
// replays exactly, the same frames at the same virtual times.
//
// Each touch, key and button goes in at the virtual time the board took it
// and held for as long (`wait`s between them add up to the times exactly,
// to the picosecond); the first line sets the host finger that answers the
// touchscreen's calibration as the window had it, so that a calibration the
// person clicked is clicked again by the script's touches; each S (the
// window's screenshot) becomes an `expect screen` of the LCD as it was
// then, its PNG written beside the script (FILE-001.png, ...), so that the
// replay checks what the person saw.  The header names the options the
// replay needs (an album, bounce, touch noise) when they are not the
// headless run's.
//
// The scenario language holds one input at a time, at one point: an input
// that starts while another is held ends the earlier one there, a touch
// dragged across the screen keeps its press point, and an S while an input
// is held is only a comment.  From such a place on,
// the replay may differ; finish() says how many there were.
#pragma once

#include <string>
#include <vector>

#include "core/time.h"
#include "harness/session.h"

namespace sim {

class ScriptRecorder {
public:
    // What a line of the script holds down.
    struct Input {
        enum class Kind { Touch, Key, Button };
        Kind kind;
        int a = 0, b = 0;  // touch: the LCD pixel (x, y); key: its code; button: 1 for the right one
        bool operator==(const Input&) const = default;
    };

    // `replayOptions`: what the header's replay command adds ("--bounce").
    ScriptRecorder(std::string path, bool fingerOn, std::string replayOptions);

    void press(emu::VirtualTime t, const Input& input);
    void release(emu::VirtualTime t, const Input& input);
    // The held touch moved off its pixel (once a touch).
    void drag() { ++drags_; }
    // S: the LCD as shown at `t`, written beside the script; its path.
    std::string screen(emu::VirtualTime t, const emu::LcdFrame& frame);

    // The script, up to virtual time `end`; false with `error` when it
    // cannot be written.  `notes` says where the replay may differ.
    bool finish(emu::VirtualTime end, std::string& error, std::string& notes);
    const std::string& path() const { return path_; }
    // "album-sim --headless --script FILE" and the options the replay needs.
    std::string replayCommand() const;

private:
    struct Line {
        emu::VirtualTime at;
        emu::VirtualTime held = 0;
        std::string command;  // "touch 12 30", "key 3", "button left", "expect screen F"
        bool holds = false;
        bool open = false;  // held, not yet released
    };

    std::string text(emu::VirtualTime end) const;

    std::string path_;
    bool fingerOn_;
    std::string replayOptions_;
    std::vector<Line> lines_;
    int overlaps_ = 0;
    int drags_ = 0;
    int screens_ = 0;
    int heldScreens_ = 0;  // S pressed while an input was held
};

}  // namespace sim
