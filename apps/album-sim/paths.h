// The files and folders album-sim's options name, checked before the run:
// relative paths are taken from the current directory (where the person ran
// the command), and a message about one says where it was looked for.
#pragma once

#include <string>

#include "options.h"

namespace sim {

// " (looked for /abs/path)" for a relative path, nothing for an absolute one.
std::string lookedFor(const std::string& path);

// False with a one-line message in `error` when an input (--elf, --album,
// --script) is missing, the album folder lacks one of an album's files, or
// an output (--gif, --console, --audio-out, --record-script) has no folder
// to go in.  The album folder is made absolute, so that a missing file of it
// names the whole path.
bool checkPaths(Options& o, std::string& error);

}  // namespace sim
