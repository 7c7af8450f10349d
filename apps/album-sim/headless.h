// album-sim without a window: runs the session as fast as the host allows,
// for --for virtual seconds or until the script ends, with its recorders.
// The console text goes to `out` as it arrives, and so does a line for each
// change of the digit or the LEDs.
#pragma once

#include <cstdio>

#include "options.h"

namespace sim {

// Returns the exit status: 0 done, 1 a failed expectation, a halted core, a
// fatal end of the firmware or a file that could not be read or written,
// 128 + the signal's number when SIGINT or SIGTERM ended the run (its
// recordings finished all the same, interruption.h).
int runHeadless(const Options& options, FILE* out, FILE* err);

}  // namespace sim
