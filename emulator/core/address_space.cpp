/*
 * Serves bus accesses from mapped host memory first and from the I/O bus second, so where both
 * cover an address the memory wins.
 */
#include "address_space.h"

namespace emu {

void AddressSpace::mapMemory(std::uint32_t base, std::span<std::uint8_t> bytes, bool writable) {
    memory_.push_back({base, writable, bytes.data(), static_cast<std::uint32_t>(bytes.size())});
}

void AddressSpace::mapIo(std::uint32_t base, std::uint32_t size) { ioWindows_.push_back({base, size}); }

std::uint8_t* AddressSpace::memory(std::uint32_t address, std::uint32_t length, bool forWrite) const {
    for (const Memory& m : memory_) {
        const std::uint32_t offset = address - m.base;  // wraps below the base
        // Subtracting offset from size avoids a sum that could wrap: in a 0x1000-byte region,
        // offset 0xffe with length 4 fails, as 4 > 2.
        if (offset > m.size || length > m.size - offset) continue;
        // The first region holding the run decides, even when it refuses the write.
        return forWrite && !m.writable ? nullptr : m.host + offset;
    }
    return nullptr;
}

bool AddressSpace::inIo(std::uint32_t address, unsigned size) const {
    // The sum is 64-bit, so an access near 0xffffffff cannot wrap into a window.
    for (const Io& w : ioWindows_)
        if (address >= w.base && static_cast<std::uint64_t>(address) - w.base + size <= w.size) return true;
    return false;
}

bool AddressSpace::read(std::uint32_t address, unsigned size, std::uint32_t& value) {
    if (const std::uint8_t* bytes = memory(address, size)) {
        value = 0;
        for (unsigned i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        return true;
    }
    if (!inIo(address, size)) return false;
    // Still succeeds where no device answers; the bus then gives 0.
    value = io_.read(address, size);
    return true;
}

bool AddressSpace::write(std::uint32_t address, std::uint32_t value, unsigned size) {
    if (std::uint8_t* bytes = memory(address, size, true)) {
        // Byte by byte, so neither host byte order nor alignment matters.
        for (unsigned i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        return true;
    }
    if (!inIo(address, size)) return false;
    io_.write(address, value, size);
    return true;
}

}  // namespace emu
