// The status line that the window and the web page share: what the person
// is to do next (album_hints.h), the virtual time, the speed, the frames a
// second, the run's state and the last firmware fault (in capitals: the
// board picture's font has no others).
#pragma once

#include <string>

#include "core/time.h"
#include "harness/firmware_faults.h"

namespace sim {

struct StatusFacts {
    emu::VirtualTime time = 0;
    double speed = 1;
    double fps = 0;
    const char* state = "";  // "PAUSED", or empty while running
    std::string hint;        // what to do next, or empty
    const emu::FirmwareFaults& faults;
};

std::string statusLine(const StatusFacts& facts);

const char* faultLabel(emu::FirmwareFault::Kind kind);

}  // namespace sim
