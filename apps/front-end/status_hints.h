// The status line that the window and the web page share: the virtual
// time, the speed, the frames a second, the run's state, what the person is
// to do during the touchscreen's calibration, and the last firmware fault
// (in capitals: the board picture's font has no others).
#pragma once

#include <string>

#include "harness/album/auto_calibrator.h"
#include "harness/firmware_faults.h"

namespace sim {

struct StatusFacts {
    emu::VirtualTime time = 0;
    double speed = 1;
    double fps = 0;
    const char* state = "";  // "PAUSED", or empty while running
    const emu::AutoCalibrator& calibrator;
    const emu::FirmwareFaults& faults;
};

std::string statusLine(const StatusFacts& facts);

// Where the calibration's box lies, in words; empty when not calibrating.
std::string calibrationHint(const emu::AutoCalibrator& calibrator);

const char* faultLabel(emu::FirmwareFault::Kind kind);

}  // namespace sim
