// The system address space: what the chip's bus masters other than the core
// (the DMA engines, the LCD controller's fetch) read and write.
//
// The board maps it once: memory regions backed by host buffers (RAM, the
// boot ROM) and I/O windows served by the bus's device models.  The core
// maps the same regions into its own engine; everything else goes through
// here, so a DMA unit written to an I/O register (a FIFO, say) reaches that
// register's model exactly as a store of the core would.
//
// Memory can be used directly, as host bytes of a run that lies in one
// region (memory()), or one access at a time (read(), write()), which also
// serves I/O.  An access nothing serves, or a write to read-only memory,
// fails: the caller, which knows which engine made it, reports it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/bus.h"

namespace emu {

class AddressSpace {
public:
    struct Memory {
        std::uint32_t base;
        bool writable;
        std::uint8_t* host;  // the region's first byte
        std::uint32_t size;
    };
    struct Io {
        std::uint32_t base;
        std::uint32_t size;
    };

    explicit AddressSpace(Bus& io) : io_(io) {}

    // A region backed by host bytes the caller keeps alive (as the core
    // maps them too).
    void mapMemory(std::uint32_t base, std::span<std::uint8_t> bytes, bool writable);
    // A window whose accesses go to the bus.
    void mapIo(std::uint32_t base, std::uint32_t size);
    const std::vector<Memory>& memoryRegions() const { return memory_; }
    const std::vector<Io>& ioWindows() const { return ioWindows_; }

    // The host bytes of `length` bytes at `address` when they all lie in one
    // memory region (a writable one for `forWrite`); nullptr otherwise.
    std::uint8_t* memory(std::uint32_t address, std::uint32_t length, bool forWrite = false) const;

    // One access of `size` bytes (1, 2 or 4), little-endian.  False where
    // no memory or I/O window is mapped, or for a write to read-only memory.
    bool read(std::uint32_t address, unsigned size, std::uint32_t& value);
    bool write(std::uint32_t address, std::uint32_t value, unsigned size);
    // Whether an I/O window maps all of the access.
    bool inIo(std::uint32_t address, unsigned size) const;

private:
    Bus& io_;
    std::vector<Memory> memory_;
    std::vector<Io> ioWindows_;
};

}  // namespace emu
