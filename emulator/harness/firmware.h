// The harness: what tests, tools and the simulator use to drive the
// firmware inside the emulated board.
//
// A Firmware loads the product ELF (and any files) into a fresh board,
// resets it and runs the boot ROM up to the entry of `main`.  From there a
// test can run `main` for a virtual time or up to a symbol, or call any
// firmware function by name with integer and pointer arguments as if from
// `main`'s first instruction, observe or stand in for a function on each
// call, and read and write RAM by address or symbol.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/s3cev40.h"
#include "harness/breakpoints.h"

namespace emu {

struct PlacedFile {
    std::string path;
    std::uint32_t address;
};

struct FirmwareOptions {
    // The product firmware.  Empty: a bare board, as a JTAG probe finds it
    // after reset (nothing loaded, no album, the core at the reset vector,
    // not run): a debugger loads what it runs.
    std::string elf = ALBUM_DEFAULT_FIRMWARE;
    // Album directory placed after the program (board/album_files.h); the
    // generated test album by default, none when empty (or without `elf`).
    std::string album = ALBUM_DEFAULT_ALBUM;
    std::vector<PlacedFile> files;            // placed after the program and the album
    CpuMode startMode = CpuMode::Supervisor;  // the mode main is entered in
    bool logToStderr = false;                 // the emulator's log echoed
};

// An argument of a firmware call: a 32-bit value, or bytes the harness puts
// on the firmware's stack and passes by address.
struct Arg {
    Arg(std::uint32_t v) : value(v) {}                    // NOLINT: integers convert implicitly
    Arg(int v) : value(static_cast<std::uint32_t>(v)) {}  // NOLINT
    static Arg text(const std::string& s);
    static Arg bytes(std::vector<std::uint8_t> b);

    std::uint32_t value = 0;
    bool isBuffer = false;
    std::vector<std::uint8_t> buffer;
};

struct CallResult {
    bool returned = false;                           // false: still running when the limit came
    std::uint32_t value = 0;                         // r0 on return
    VirtualTime duration = 0;                        // virtual time the call took
    std::vector<std::vector<std::uint8_t>> buffers;  // buffer args afterwards
    std::vector<std::uint32_t> bufferAddresses;
};

// What an observer sees at the entry of a function.
struct CallSite {
    std::uint32_t arg[4];
    std::uint32_t returnAddress;
    std::uint32_t sp;
    VirtualTime time;
};

class Firmware {
public:
    explicit Firmware(FirmwareOptions options = {});

    S3cev40& board() { return *board_; }
    // Nothing loaded (an empty FirmwareOptions::elf): symbols, calls and
    // runs to a symbol are not available.
    bool bare() const { return bare_; }
    const ElfImage& elf() const { return board_->program(); }
    std::uint32_t address(const std::string& symbol) const;
    VirtualTime now() { return board_->timing().now(); }

    CallResult call(const std::string& function, const std::vector<Arg>& args = {}, VirtualTime limit = seconds(10));

    RunResult run(VirtualTime duration);
    // Runs to the symbol's first instruction, going past other breakpoints.
    RunResult runUntil(const std::string& symbol, VirtualTime limit);
    // Exactly one instruction (S3cev40::step): Stepped, with the new PC.
    RunResult step() { return board_->step(); }
    // Parks main's thread in the boot ROM's spin loop (its return trap):
    // time can pass without main going on, calls start from there, and an
    // interrupt handler returns there.
    void park();
    // Lets `duration` pass with the core asleep, as in the clock's IDLE
    // mode, so that only the devices act.  An interrupt request wakes the
    // core; when its handler returns to the parked thread, the core sleeps
    // again.  TimeReached at the end, or what else ended the run first (a
    // breakpoint of another owner, a stop).
    RunResult idle(VirtualTime duration);
    // Breakpoints that stop run() (each user with an owner of its own).
    Breakpoints& breakpoints() { return breakpoints_; }

    // Observers run at the function's entry, before its first instruction.
    int observe(const std::string& function, std::function<void(const CallSite&)> observer);
    // The host function replaces the firmware one: its result goes to r0
    // and the call returns at once.
    int standIn(const std::string& function, std::function<std::uint32_t(const CallSite&)> replacement);
    void remove(int hookId);

    std::uint8_t read8(std::uint32_t address);
    std::uint16_t read16(std::uint32_t address);
    std::uint32_t read32(std::uint32_t address);
    std::vector<std::uint8_t> readBytes(std::uint32_t address, std::uint32_t length);
    std::string readString(std::uint32_t address, std::uint32_t max = 4096);
    void write8(std::uint32_t address, std::uint8_t value);
    void write32(std::uint32_t address, std::uint32_t value);
    void writeBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // The bytes of a data symbol (its whole size).
    std::vector<std::uint8_t> symbolBytes(const std::string& symbol);

    // The UART0 console: all the text the firmware has sent, and text typed
    // to it (sent on the line from now on, at the console's speed).
    const std::string& console() { return board_->uart0().transmitted(); }
    void type(const std::string& text) { board_->uart0().receive(text); }

private:
    CallSite site();
    // Runs until the core reaches `at` or the time `end`, going past any
    // other breakpoint.
    RunResult runTo(std::uint32_t at, VirtualTime end);

    std::unique_ptr<S3cev40> board_;
    bool bare_;
    Breakpoints breakpoints_;
    Breakpoints::Owner runOwner_;  // runUntil's and call's stops
};

}  // namespace emu
