// Write watchpoints (GDB's `watch`), kept by the stub.  The core has no
// watch on its own stores, so while any is set the stub runs the board one
// instruction at a time and compares the watched bytes after each: it
// stops right after the instruction (or DMA transfer, or handler) that
// changed them, as a write watchpoint that ignores stores of the same
// value.  A run with watchpoints is therefore slower (see docs/gdb.md):
// memory is compared in place (memcmp), I/O registers byte by byte through
// their peek, and all the regions together hold at most kMaxBytes, so that
// one instruction's look stays a few microseconds.
// Read and access watchpoints are not offered: they would need the core to
// report its loads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debug/debugger_memory.h"

namespace emu::gdb {

class Watchpoints {
public:
    // The bytes watched at once, over every region.
    static constexpr std::uint32_t kMaxBytes = 64 * 1024;

    enum class Added { Ok, Unreadable, TooLarge };
    // Unreadable when nothing maps some of the region or it is empty;
    // TooLarge when it would take the watched bytes past kMaxBytes.
    Added add(DebuggerMemory& memory, std::uint32_t address, std::uint32_t length);
    bool remove(std::uint32_t address, std::uint32_t length);
    void clear() {
        watched_.clear();
        bytes_ = 0;
    }
    bool empty() const { return watched_.empty(); }

    // The address of the first watched region whose bytes changed since
    // they were last looked at (all of them are brought up to date).
    std::optional<std::uint32_t> changed(DebuggerMemory& memory);

private:
    struct Watched {
        std::uint32_t address;
        std::uint32_t length;
        std::string bytes;
    };
    // Whether the region's bytes are still those kept.
    static bool unchanged(DebuggerMemory& memory, const Watched& w);

    std::vector<Watched> watched_;
    std::uint64_t bytes_ = 0;
};

}  // namespace emu::gdb
