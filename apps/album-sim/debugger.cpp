/*
 * Starts the GDB stub when a port was given and tells the user on `err` where it listens and what
 * it holds.
 */
#include "debugger.h"

namespace sim {

std::unique_ptr<emu::gdb::GdbServer> startDebugger(const Options& o, emu::Session& session, FILE* err) {
    if (!o.gdbPort) return nullptr;
    // The warning comes before the server is made, so it is printed even if listening then fails.
    if (!gdbHostIsLoopback(o.gdbHost))
        std::fprintf(err,
                     "album-sim: warning: the GDB stub listens on %s: anyone who can reach it can read and write "
                     "the board's memory and registers\n",
                     o.gdbHost.c_str());
    auto server =
        std::make_unique<emu::gdb::GdbServer>(session.firmware(), o.gdbHost, *o.gdbPort, o.gdbWait || o.bareBoard);
    // The sink keeps the `err` pointer, so that stream must stay open as long as the server sends
    // notices.
    server->setNoticeSink([err](const std::string& notice) {
        std::fprintf(err, "album-sim: %s\n", notice.c_str());
        std::fflush(err);
    });
    const char* held = o.bareBoard ? ", a bare board held at reset for GDB to load"
                       : o.gdbWait ? ", the firmware held at main until GDB continues"
                                   : "";
    std::fprintf(err, "album-sim: GDB stub listening on %s:%d%s\n", o.gdbHost.c_str(), server->port(), held);
    std::fflush(err);
    return server;
}

}  // namespace sim
