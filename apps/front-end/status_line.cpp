/*
 * Joins an optional hint, the run's figures and the newest fault's label into one line, in that
 * order. The caller supplies the hint ready made, and nothing is kept between calls.
 */
#include "status_line.h"

#include <cstdio>

namespace sim {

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
    // Reached for a value outside the cases above, so the caller never gets null.
    return "FAULT";
}

std::string statusLine(const StatusFacts& f) {
    char text[160];
    // At 1500 virtual ms, speed 1 and 60 fps, "PAUSED" gives "T 1.500 S   SPEED 1X   60 FPS
    // PAUSED   H: HELP".
    std::snprintf(text, sizeof text, "T %.3f S   SPEED %gX   %.0f FPS%s%s   H: HELP",
                  emu::toMilliseconds(f.time) / 1000, f.speed, f.fps, *f.state ? "   " : "", f.state);
    std::string line = text;
    if (!f.faults.seen().empty()) line += std::string("   ") + faultLabel(f.faults.seen().back().kind);
    return f.hint.empty() ? line : f.hint + "   " + line;
}

}  // namespace sim
