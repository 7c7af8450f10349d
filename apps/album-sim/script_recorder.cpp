/*
 * Keeps a person's inputs as a list of timed lines and writes them out as a scenario that replays
 * them. A press opens a line, and its release, or a different press, closes it with the time it
 * was held; a screenshot adds a line that holds nothing. The text is built only at the end, from
 * times that must have come in order, since each line is placed relative to the end of the one
 * before.
 */
#include "script_recorder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "harness/recorders.h"
#include "harness/scenario.h"

namespace sim {

namespace {

std::string command(const ScriptRecorder::Input& in) {
    switch (in.kind) {
        case ScriptRecorder::Input::Kind::Touch: return "touch " + std::to_string(in.a) + " " + std::to_string(in.b);
        case ScriptRecorder::Input::Kind::Key: {
            const char digits[] = "0123456789ABCDEF";
            return std::string("key ") + digits[in.a & 0xf];
        }
        case ScriptRecorder::Input::Kind::Button: return in.a ? "button right" : "button left";
    }
    return "";
}

}  // namespace

ScriptRecorder::ScriptRecorder(std::string path, bool fingerOn, std::string replayOptions)
    : path_(std::move(path)), fingerOn_(fingerOn), replayOptions_(std::move(replayOptions)) {}

void ScriptRecorder::press(emu::VirtualTime t, const Input& input) {
    const std::string what = command(input);
    // At most one line is open at a time. With a touch at 1 s and a key at 1.5 s, the touch is
    // closed as held 0.5 s, and its own release later finds nothing open to change.
    for (Line& l : lines_) {
        if (!l.open) continue;
        if (l.command == what) return;  // held already (by the mouse and a key at once)
        l.open = false;                 // one input at a time: the earlier one ends here
        l.held = t - l.at;
        ++overlaps_;
    }
    lines_.push_back({t, 0, what, true, true});
}

void ScriptRecorder::release(emu::VirtualTime t, const Input& input) {
    const std::string what = command(input);
    // Lines are matched by their command text, so a touch's release must carry the coordinates of
    // its press.
    for (Line& l : lines_)
        if (l.open && l.command == what) {
            l.open = false;
            l.held = t - l.at;
        }
}

std::string ScriptRecorder::screen(emu::VirtualTime t, const emu::LcdFrame& frame) {
    char suffix[24];
    // The picture goes beside the script under its stem: for walk.txt the seventh is walk-007.png.
    std::snprintf(suffix, sizeof suffix, "-%03d.png", ++screens_);
    const std::filesystem::path script(path_);
    const std::string png = (script.parent_path() / (script.stem().string() + suffix)).string();
    emu::writeLcdPng(png, frame);
    // Counted now, while the open line is known, for the note that finish gives.
    for (const Line& l : lines_) heldScreens_ += l.open ? 1 : 0;
    lines_.push_back({t, 0, "expect screen " + png, false, false});
    return png;
}

std::string ScriptRecorder::replayCommand() const {
    return "album-sim --headless --script " + path_ + (replayOptions_.empty() ? "" : " " + replayOptions_);
}

std::string ScriptRecorder::text(emu::VirtualTime end) const {
    std::string s =
        "# What a person did in album-sim's window, recorded with --record-script.\n"
        "# Replay (from the folder it was recorded in):\n"
        "#   " +
        replayCommand() + "\n";
    s += fingerOn_ ? "auto-calibrate on\n" : "auto-calibrate off\n";
    // The first line waits for its time since reset (`at`), the others for
    // theirs from where the line before ended: each number stays short, so
    // it is read back to the picosecond.
    std::optional<emu::VirtualTime> clock;  // the script's own: where the next line starts
    for (const Line& l : lines_) {
        // A touch at 2 s held 0.5 s puts the clock at 2.5 s, so a screenshot at 2.2 s becomes a
        // comment and leaves the clock alone; a key at 3 s then gets a wait of 0.5 s.
        if (clock && !l.holds && l.at < *clock) {  // an S while an input was held
            s += "# at " + emu::secondsText(l.at) + " s, during the input above: " + l.command + "\n";
            continue;
        }
        if (!clock)
            s += "at " + emu::secondsText(l.at) + " ";
        else if (l.at > *clock)
            s += "wait " + emu::secondsText(l.at - *clock) + "\n";
        clock = l.at;
        if (!l.holds) {
            s += l.command + "\n";
            continue;
        }
        // An input still held when the session ends is written as held until then.
        const emu::VirtualTime held = l.open ? end - l.at : l.held;
        s += l.command + " for " + emu::secondsText(held) + "\n";
        *clock += held;
    }
    // The clock is unset only when nothing was recorded; the script then just runs to the end time
    // and quits. Otherwise a last wait fills the time left after the final line.
    if (!clock)
        s += "at " + emu::secondsText(end) + " quit\n";
    else if (end > *clock)
        s += "wait " + emu::secondsText(end - *clock) + "\n";
    return s;
}

bool ScriptRecorder::finish(emu::VirtualTime end, std::string& error, std::string& notes) {
    // Binary mode keeps the line ends as plain newlines on every platform.
    std::ofstream out(path_, std::ios::binary);
    out << text(end);
    // Closed before the test, because closing flushes the buffer and a full disk may show only
    // then.
    out.close();
    if (!out) {
        error = path_ + ": cannot write the recorded script";
        return false;
    }
    notes.clear();
    // A count of zero adds nothing, so notes stays empty after an exact recording. Each text ends
    // in a space to part it from the next, and the last one is dropped below.
    auto note = [&](int count, const char* what) {
        if (count > 0) notes += std::to_string(count) + what;
    };
    note(overlaps_,
         " input(s) began while another was held: the script ends the earlier one there, so the replay may differ "
         "from then on. ");
    note(heldScreens_,
         " screenshot(s) while an input was held: the script cannot check the screen there and has them as "
         "comments. ");
    note(drags_, " touch(es) dragged across the screen: the script keeps each at its press point. ");
    if (!notes.empty()) notes.pop_back();
    return true;
}

}  // namespace sim
