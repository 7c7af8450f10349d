/*
 * Builds the status line from a set of facts passed in by reference, keeping nothing between
 * calls. The run's figures are formatted first, the newest fault is appended through faultLabel,
 * and the calibration hint, when there is one, goes in front of it all.
 */
#include "status_hints.h"

#include <cstdio>
#include <optional>

#include "harness/session.h"

namespace sim {

std::string calibrationHint(const emu::AutoCalibrator& calibrator) {
    std::optional<emu::CalibrationBox> box = calibrator.prompt();
    // Calibration can be under way with no box to touch; an empty hint means neither holds, and
    // statusLine then adds no prefix.
    if (!box) return calibrator.calibrating() ? "CALIBRATING THE TOUCHSCREEN" : "";
    if (calibrator.enabled()) return "CALIBRATING: THE BOX IS TOUCHED FOR YOU";
    const int thirdX = emu::LcdFrame::kWidth / 3, thirdY = emu::LcdFrame::kHeight / 3;
    // The box's top left corner, not its centre, picks the third. A middle third leaves its word
    // empty, so a corner in the left column's middle row gives "LEFT" alone, and "CENTRE" needs
    // both words empty.
    std::string where = box->top < thirdY ? "TOP" : box->top >= 2 * thirdY ? "BOTTOM" : "";
    std::string side = box->left < thirdX ? "LEFT" : box->left >= 2 * thirdX ? "RIGHT" : "";
    if (where.empty() && side.empty()) where = "CENTRE";
    if (!where.empty() && !side.empty()) where += " ";
    return "CALIBRATION: CLICK THE BOX AT THE " + where + side;
}

const char* faultLabel(emu::FirmwareFault::Kind kind) {
    using Kind = emu::FirmwareFault::Kind;
    switch (kind) {
        case Kind::ExceptionWithoutHandler: return "EXCEPTION WITHOUT HANDLER";
        case Kind::FatalMessage: return "FATAL ERROR";
        case Kind::CheckFailed: return "CHECK FAILED: E";
        case Kind::Halted: return "CORE HALTED";
        case Kind::ReturnedFromMain: return "MAIN RETURNED";
        case Kind::WatchdogReset: return "WATCHDOG RESET";
        case Kind::ResetLoop: return "RESET LOOP";
        case Kind::StrictBoard: return "STRICT BOARD FAULT";
    }
    return "FAULT";
}

std::string statusLine(const StatusFacts& f) {
    char text[160];
    // The state is dereferenced to choose its separator, so it must be "" rather than null.
    std::snprintf(text, sizeof text, "T %.3f S   SPEED %gX   %.0f FPS%s%s   H: HELP",
                  emu::toMilliseconds(f.time) / 1000, f.speed, f.fps, *f.state ? "   " : "", f.state);
    std::string line = text;
    if (!f.faults.seen().empty()) line += std::string("   ") + faultLabel(f.faults.seen().back().kind);
    std::string hint = calibrationHint(f.calibrator);
    return hint.empty() ? line : hint + "   " + line;
}

}  // namespace sim
