// The `monitor` commands (GDB's qRcmd) the stub takes: those of a JTAG GDB
// server such as OpenOCD that a script loading a board uses (album-pack's
// load.gdb), so that the emulator can stand in for a board behind one.
//
//   reset [run|halt|init]  the board's reset (the chip's blocks and the
//                          board's devices; RAM keeps its content).  `run`
//                          (the default; `init` too) lets the board run on
//                          its own, `halt` holds it at the reset vector.
//   halt                   stops a board that runs on its own
//   sleep MS               waits MS milliseconds
//
// A board that runs on its own after `reset run` does so only during a
// `sleep`, in virtual time (not while GDB's other packets come, which the
// wall clock would make a matter of chance), so that a load script does the
// same every time.
#pragma once

#include <optional>
#include <string_view>

#include "core/time.h"

namespace emu::gdb {

struct MonitorCommand {
    enum class Kind { Reset, Halt, Sleep };
    Kind kind;
    bool run = false;        // reset: the board runs on its own afterwards
    VirtualTime length = 0;  // sleep
};

// The command in `text`, or none for one the stub does not take.
std::optional<MonitorCommand> parseMonitorCommand(std::string_view text);

// What the stub says to a command it does not take.
constexpr std::string_view kMonitorUsage =
    "album-sim's monitor commands: reset [run|halt|init], halt, sleep MILLISECONDS\n";

}  // namespace emu::gdb
