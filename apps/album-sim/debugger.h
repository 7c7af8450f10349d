// album-sim's GDB stub (emulator/debug/gdb_server.h), started as --gdb,
// --gdb-host and --gdb-wait ask.
#pragma once

#include <cstdio>
#include <memory>

#include "debug/gdb_server.h"
#include "harness/session.h"
#include "options.h"

namespace sim {

// The stub listening, or none without --gdb; says on `err` where it
// listens, with a warning when that is beyond this machine.  Throws
// emu::gdb::SocketError.
std::unique_ptr<emu::gdb::GdbServer> startDebugger(const Options& o, emu::Session& session, FILE* err);

}  // namespace sim
