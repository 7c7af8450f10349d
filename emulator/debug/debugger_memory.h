// Memory as a debugger sees it: RAM and the boot ROM as they are, and the
// I/O registers through the blocks' side-effect-free peek (a read never
// pops a FIFO, starts a conversion or clears a flag).  Writes are plain
// stores through the system address space, as the core's would be: a
// write to an I/O register does what the program's store would do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/s3cev40.h"

namespace emu::gdb {

class DebuggerMemory {
public:
    explicit DebuggerMemory(S3cev40& board) : board_(board) {}

    // The bytes from `address` up to the first that nothing maps (so fewer
    // than `length`, or none, at the end of what is mapped).
    std::string read(std::uint32_t address, std::uint32_t length);
    // The host bytes of RAM or ROM at `address` when all `length` lie in
    // one region (nullptr otherwise): read in place, without a copy.
    const std::uint8_t* direct(std::uint32_t address, std::uint32_t length) const;
    // False, and nothing written, when some byte cannot be written (nothing
    // there, or the boot ROM).
    bool write(std::uint32_t address, const std::string& bytes);

private:
    std::optional<std::uint8_t> readByte(std::uint32_t address);

    S3cev40& board_;
};

}  // namespace emu::gdb
