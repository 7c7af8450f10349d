/*
 * Gives a debugger a bytewise view of the board. Reads try the address space's host memory first
 * and then peek the I/O blocks, while a write checks its entire range before the first store goes
 * out through the address space.
 */
#include "debug/debugger_memory.h"

namespace emu::gdb {

std::optional<std::uint8_t> DebuggerMemory::readByte(std::uint32_t address) {
    if (const std::uint8_t* p = board_.addressSpace().memory(address, 1)) return *p;
    for (const S3cev40::Block& b : board_.blocks()) {
        // The subtraction is unsigned, so an address below the base wraps to a large value and
        // this one test covers both ends of the block.
        if (address - b.base >= b.size) continue;
        const std::uint32_t offset = address - b.base;
        // Blocks are peeked by whole words: for offset 6 the word at 4 is shifted right by 16,
        // which leaves its third byte, little-endian.
        return static_cast<std::uint8_t>(b.model->peek(offset & ~3u) >> 8 * (offset & 3));
    }
    return std::nullopt;
}

std::string DebuggerMemory::read(std::uint32_t address, std::uint32_t length) {
    std::string out;
    out.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        auto b = readByte(address + i);
        if (!b) break;
        out += static_cast<char>(*b);
    }
    return out;
}

const std::uint8_t* DebuggerMemory::direct(std::uint32_t address, std::uint32_t length) const {
    return board_.addressSpace().memory(address, length);
}

bool DebuggerMemory::write(std::uint32_t address, const std::string& bytes) {
    AddressSpace& space = board_.addressSpace();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto a = static_cast<std::uint32_t>(address + i);
        if (!space.memory(a, 1, true) && !space.inIo(a, 1)) return false;
    }
    // A whole aligned word goes as one store, as a register wants it.
    if (bytes.size() == 4 && address % 4 == 0 && !space.memory(address, 4, true)) {
        std::uint32_t v = 0;
        // Little-endian, from the top byte down: 78 56 34 12 becomes 0x12345678.
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[i]);
        return space.write(address, v, 4);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto a = static_cast<std::uint32_t>(address + i);
        if (!space.write(a, static_cast<std::uint8_t>(bytes[i]), 1)) return false;
    }
    return true;
}

}  // namespace emu::gdb
