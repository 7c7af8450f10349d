// The GDB stub: the socket, the packet framing and the command dispatcher
// tied to the run of a firmware.  The front end (album-sim's headless loop
// or window) calls serve() between its slices and runs the board through
// runUntil(), which stops at the debugger's breakpoints; while the
// debugger holds the core, runUntil() does nothing, so virtual time stands
// still until GDB continues.
//
//     emu::gdb::GdbServer gdb(session.firmware(), "127.0.0.1", 1234, true);
//     while (!gdb.killed()) {
//         gdb.serve(gdb.stopped() ? 50 : 0);
//         if (!gdb.stopped()) gdb.runUntil(session.now() + emu::milliseconds(10));
//     }
//
// A GDB that connects stops the core (as it expects a stopped target); one
// that detaches or goes away lets it run on.  So does one that stops
// reading its replies: after the send timeout it is dropped and the notice
// sink hears why.  While write watchpoints are set, runUntil() returns
// after kWatchedSliceMs of wall time at most, so that the front end looks
// at the connection (a Ctrl-C, a `k`) however slowly the board runs.
// GDB's `monitor` commands are those of a JTAG GDB server
// (monitor_commands.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "debug/gdb_commands.h"
#include "debug/gdb_packets.h"
#include "debug/gdb_socket.h"
#include "debug/monitor_commands.h"
#include "harness/firmware.h"
#include "harness/run_step.h"

namespace emu::gdb {

// The front ends' run step (harness/run_step.h) drives the board through it.
class GdbServer : public Debugger {
public:
    using NoticeSink = std::function<void(const std::string&)>;
    // The wall time runUntil() runs a board with watchpoints, at most.
    static constexpr int kWatchedSliceMs = 20;

    // Listens on host:port (0: a free port, port() tells it); with
    // `waitForDebugger` the core is held where it is until GDB continues.
    // Throws SocketError.
    GdbServer(Firmware& firmware, const std::string& host, int port, bool waitForDebugger);
    ~GdbServer() override;
    GdbServer(const GdbServer&) = delete;
    GdbServer& operator=(const GdbServer&) = delete;

    int port() const { return socket_.port(); }
    bool connected() const { return socket_.connected(); }
    // The debugger holds the core.
    bool stopped() const override { return stopped_; }
    // GDB killed the program: the front end ends the run.
    bool killed() const { return killed_; }
    // Told why a client was dropped (one that stopped reading its replies).
    void setNoticeSink(NoticeSink sink) { noticeSink_ = std::move(sink); }
    void setSendTimeout(int ms) { socket_.setSendTimeout(ms); }
    // The bytes the last serve() took off the connection.
    std::size_t lastReceived() const { return lastReceived_; }

    // Takes a connection, reads what GDB sent and answers it, waiting up to
    // `timeoutMs` for something to come.  A Ctrl-C or a step ends here.
    void serve(int timeoutMs);
    // Runs the board up to `target` unless stopped, stopping at the
    // debugger's breakpoints (GDB hears of it).  False once the core has
    // halted: haltMessage() says why.
    bool runUntil(VirtualTime target) override;
    const std::string& haltMessage() const override { return haltMessage_; }

private:
    void handle(const PacketEvent& e);
    void reply(const std::string& payload);
    void stopWith(int signal, std::optional<std::uint32_t> watched = std::nullopt);
    void step();
    // With watchpoints set: one instruction at a time, looking at them.
    bool stepUntil(VirtualTime target);
    void halt(const RunResult& r);
    void detach();
    void monitor(const std::string& text);
    // After `monitor reset run`: the board runs up to `target` on its own,
    // GDB none the wiser, until a breakpoint of GDB's holds it.
    void runOnItsOwn(VirtualTime target);
    // A client gone (closed, broken or dropped) is detached from, once.
    void noticeGone();

    Firmware& firmware_;
    Breakpoints::Owner owner_;
    Watchpoints watchpoints_;
    DebuggerMemory memory_;
    Commands commands_;
    GdbSocket socket_;
    NoticeSink noticeSink_;
    PacketReader reader_;
    bool attached_ = false;  // a client is connected, as far as the run knows
    std::size_t lastReceived_ = 0;
    std::string lastReply_;  // framed, for a '-'
    bool acks_ = true;
    bool stopped_;
    bool killed_ = false;
    bool runsOnItsOwn_ = false;  // `monitor reset run` until `monitor halt`
    std::string haltMessage_;
};

}  // namespace emu::gdb
