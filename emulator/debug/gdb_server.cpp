/*
 * Joins one GDB connection to the running firmware. The owner alternates serve(), which takes in
 * bytes and carries out packets, with runUntil(), which advances the core while it is not stopped.
 * Both work on `stopped_`: Continue clears it, and a breakpoint, watchpoint, interrupt or halt
 * sets it and sends the stop reply. Losing the connection always ends in detach(), which removes
 * the debugger's breakpoints and watchpoints and lets the core go on.
 */
#include "debug/gdb_server.h"

#include <chrono>

namespace emu::gdb {

namespace {

// Steps over an idle core: time passes to the next event until an
// instruction runs, for at most this much virtual time.
constexpr VirtualTime kStepIdleLimit = seconds(10);
// Instructions run between two looks at the wall clock while watching.
constexpr int kWatchedStepsPerClockLook = 256;

}  // namespace

// The debugger gets a breakpoint owner of its own, so its breakpoints can be recognised and
// removed together. Without `waitForDebugger` the core runs until one connects.
GdbServer::GdbServer(Firmware& firmware, const std::string& host, int port, bool waitForDebugger)
    : firmware_(firmware),
      owner_(firmware.breakpoints().newOwner("gdb")),
      memory_(firmware.board()),
      commands_(firmware, owner_, watchpoints_),
      socket_(host, port),
      stopped_(waitForDebugger) {}

GdbServer::~GdbServer() { firmware_.breakpoints().removeAll(owner_); }

void GdbServer::serve(int timeoutMs) {
    lastReceived_ = 0;
    socket_.wait(timeoutMs);
    if (!attached_) {
        if (!socket_.accept()) return;
        // A new debugger finds the core stopped and a fresh conversation.
        attached_ = true;
        stopped_ = true;
        acks_ = true;
        reader_ = PacketReader();
        commands_.setLastSignal(kSigTrap);
    } else {
        socket_.accept();  // turns away a second debugger
    }
    const std::string bytes = socket_.receive();
    lastReceived_ = bytes.size();
    for (char c : bytes) {
        if (auto e = reader_.feed(c)) handle(*e);
        // A packet may have closed the connection (detach, kill), and the bytes after it are then
        // dropped.
        if (!socket_.connected()) break;
    }
    noticeGone();
}

// Can be called after any socket operation: clearing `attached_` first makes the cleanup happen
// once per connection.
void GdbServer::noticeGone() {
    if (!attached_ || socket_.connected()) return;
    attached_ = false;
    if (noticeSink_ && !socket_.dropReason().empty()) noticeSink_(socket_.dropReason());
    detach();
}

void GdbServer::handle(const PacketEvent& e) {
    using Kind = PacketEvent::Kind;
    switch (e.kind) {
        case Kind::Ack: return;
        case Kind::Nack:
            // The framed reply is kept whole, so a resend repeats it without running the command
            // again.
            if (!lastReply_.empty()) socket_.send(lastReply_);
            return;
        case Kind::Interrupt:
            // When already stopped, GDB has had its stop reply, and a second would be taken for
            // the answer to its next command.
            if (!stopped_) stopWith(kSigInt);
            return;
        case Kind::BadChecksum:
            if (acks_) socket_.send("-");
            return;
        case Kind::Oversized:
            if (acks_) socket_.send("+");
            reply("E01");
            return;
        case Kind::Packet: break;
    }
    // The acknowledgement goes out before the command runs, as a step may take a while and its
    // stop reply must follow the '+'.
    if (acks_) socket_.send("+");
    const Commands::Reply r = commands_.handle(e.payload);
    switch (r.action) {
        case Commands::Action::None: reply(r.text); break;
        case Commands::Action::NoAck:
            reply(r.text);
            // Cleared after the reply, so the switch takes effect with the next packet.
            acks_ = false;
            break;
        case Commands::Action::Continue:
            // The result is dropped: the call is made to bring the watched values up to date
            // before the core runs.
            watchpoints_.changed(memory_);  // what GDB wrote itself does not count
            runsOnItsOwn_ = false;
            stopped_ = false;
            break;
        case Commands::Action::Step:
            watchpoints_.changed(memory_);
            runsOnItsOwn_ = false;
            step();
            break;
        case Commands::Action::Monitor: monitor(r.text); break;
        case Commands::Action::Detach:
            reply(r.text);
            // The breakpoints are removed when serve() notices the closed connection, after this
            // returns.
            socket_.disconnect();
            break;
        case Commands::Action::Kill:
            killed_ = true;
            socket_.disconnect();
            break;
    }
}

void GdbServer::reply(const std::string& payload) {
    lastReply_ = framePacket(payload);
    socket_.send(lastReply_);
}

void GdbServer::stopWith(int signal, std::optional<std::uint32_t> watched) {
    stopped_ = true;
    commands_.setLastSignal(signal);
    reply(Commands::stopReply(signal, watched));
    // Sending may have shown that the debugger is gone; detach() then clears `stopped_` again and
    // the core runs on.
    noticeGone();
}

void GdbServer::halt(const RunResult& r) {
    // The message must not be empty, because runUntil() takes a non-empty one as the sign that the
    // core has halted.
    haltMessage_ = r.message.empty() ? "the core halted" : r.message;
    if (socket_.connected()) stopWith(kSigAbrt);
}

// Runs within the packet's handling, not in runUntil(), and answers with SIGTRAP even if the idle
// limit passes without an instruction.
void GdbServer::step() {
    const VirtualTime limit = firmware_.now() + kStepIdleLimit;
    RunResult r;
    do {
        r = firmware_.step();
    } while (r.reason == RunResult::Reason::TimeReached && firmware_.now() < limit);
    if (r.reason == RunResult::Reason::Halted) return halt(r);
    stopWith(kSigTrap, watchpoints_.changed(memory_));
}

void GdbServer::detach() {
    firmware_.breakpoints().removeAll(owner_);
    watchpoints_.clear();
    runsOnItsOwn_ = false;
    stopped_ = false;
}

// GDB waits for this command's reply, so no stop reply is sent from here: `stopped_` stays as it
// is, and the core runs only during a sleep, if a reset left it running.
void GdbServer::monitor(const std::string& text) {
    const std::optional<MonitorCommand> command = parseMonitorCommand(text);
    if (!command) {
        reply("O" + toHex(kMonitorUsage));  // console output, then the error
        reply("E01");
        return;
    }
    switch (command->kind) {
        case MonitorCommand::Kind::Reset:
            firmware_.board().reset();
            runsOnItsOwn_ = command->run;
            break;
        case MonitorCommand::Kind::Halt: runsOnItsOwn_ = false; break;
        case MonitorCommand::Kind::Sleep:
            if (runsOnItsOwn_) runOnItsOwn(firmware_.now() + command->length);
            break;
    }
    reply("OK");
}

// A halt or one of the debugger's own breakpoints ends the run early; a stop at another owner's
// breakpoint does not.
void GdbServer::runOnItsOwn(VirtualTime target) {
    while (runsOnItsOwn_ && firmware_.now() < target) {
        const RunResult r = firmware_.board().runUntil(target);
        if (r.reason == RunResult::Reason::Halted) {
            haltMessage_ = r.message.empty() ? "the core halted" : r.message;
            runsOnItsOwn_ = false;
        }
        if (r.reason == RunResult::Reason::Breakpoint && firmware_.breakpoints().holds(owner_, r.address))
            runsOnItsOwn_ = false;
    }
}

bool GdbServer::runUntil(VirtualTime target) {
    if (!haltMessage_.empty()) return false;
    // Watched values are compared after each instruction, so with watchpoints set the core cannot
    // run freely.
    if (!watchpoints_.empty()) return stepUntil(target);
    while (!stopped_ && firmware_.now() < target) {
        const RunResult r = firmware_.board().runUntil(target);
        if (r.reason == RunResult::Reason::Halted) {
            halt(r);
            return false;
        }
        if (r.reason == RunResult::Reason::Breakpoint && firmware_.breakpoints().holds(owner_, r.address))
            stopWith(kSigTrap);
    }
    return true;
}

// Returns true even when the wall-clock slice ends before `target`, so the caller can serve the
// connection in between; false means a halt.
bool GdbServer::stepUntil(VirtualTime target) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(kWatchedSliceMs);
    for (int n = 1; !stopped_ && firmware_.now() < target; ++n) {
        // `n` starts at 1, so the clock is first read on pass 256 and even a slow host gets 255
        // steps done per call.
        if (n % kWatchedStepsPerClockLook == 0 && Clock::now() >= end) break;
        const RunResult r = firmware_.step();
        if (r.reason == RunResult::Reason::Halted) {
            halt(r);
            return false;
        }
        // Tested first, so a step that changes a watched value and also meets a breakpoint is
        // reported once, as the watchpoint.
        if (auto watched = watchpoints_.changed(memory_))
            stopWith(kSigTrap, watched);
        else if (r.reason == RunResult::Reason::Stepped && firmware_.breakpoints().holds(owner_, r.address))
            stopWith(kSigTrap);
    }
    return true;
}

}  // namespace emu::gdb
