// How album-sim says a failure: one line on `err` after the program's name.
#pragma once

#include <cstdio>
#include <string>

#include "harness/run_step.h"

namespace sim {

inline void report(FILE* err, const std::string& message) { std::fprintf(err, "album-sim: %s\n", message.c_str()); }

// The run step's report of failures, on `err`.
inline emu::RunStep::Report reporter(FILE* err) {
    return [err](const std::string& message) { report(err, message); };
}

}  // namespace sim
