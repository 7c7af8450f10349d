// The stub's command dispatcher: one packet's payload in, the reply out,
// and what the run should do next.  It reads and writes registers and
// memory and sets breakpoints on the firmware; it never runs the core
// itself (gdb_server.h does, on Continue and Step) and never executes
// anything a packet sends beyond those memory and register operations.
//
// One thread (number 1): the core.  Unknown packets get the empty reply,
// malformed ones "E01", a memory access to nothing "E14" (EFAULT).
// Write watchpoints (Z2) go to the server's Watchpoints (watchpoints.h);
// read and access ones (Z3, Z4) get the empty reply (see docs/gdb.md).
// A monitor command (qRcmd) goes to the server, which runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "debug/debugger_memory.h"
#include "debug/watchpoints.h"
#include "harness/firmware.h"

namespace emu::gdb {

// The signals the stop replies carry.
constexpr int kSigInt = 2;
constexpr int kSigTrap = 5;
constexpr int kSigAbrt = 6;

class Commands {
public:
    enum class Action {
        None,      // reply and wait for the next packet
        Continue,  // run until a breakpoint or an interrupt; the stop reply comes then
        Step,      // one instruction, then the stop reply
        Detach,    // reply, drop the breakpoints and the connection, run on
        Kill,      // drop the connection and end the run
        NoAck,     // reply, then no more acknowledgements
        Monitor,   // a monitor command (monitor_commands.h) for the server: its text in `text`
    };
    struct Reply {
        std::string text;  // the payload, sent unless the action is Continue, Step, Kill or Monitor
        Action action = Action::None;
    };

    Commands(Firmware& firmware, Breakpoints::Owner owner, Watchpoints& watchpoints);

    Reply handle(std::string_view packet);
    // The stop reply: signal, the watchpoint that fired if any, and thread.
    static std::string stopReply(int signal, std::optional<std::uint32_t> watched = std::nullopt);
    // Why the core last stopped, for '?'.
    void setLastSignal(int signal) { lastSignal_ = signal; }

private:
    Reply query(std::string_view packet);
    Reply vPacket(std::string_view packet);
    Reply vCont(std::string_view actions);
    Reply readRegisters();
    Reply writeRegisters(std::string_view hex);
    Reply readRegister(std::string_view args);
    Reply writeRegister(std::string_view args);
    Reply readMemory(std::string_view args);
    Reply writeMemory(std::string_view args);
    Reply breakpoint(std::string_view args, bool insert);
    Reply resume(std::string_view address, Action action);
    Reply targetXml(std::string_view args);

    Firmware& firmware_;
    Breakpoints::Owner owner_;
    Watchpoints& watchpoints_;
    DebuggerMemory memory_;
    int lastSignal_ = kSigTrap;
};

}  // namespace emu::gdb
