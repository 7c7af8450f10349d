/*
 * Keeps a copy of each watched region's bytes to compare memory against; bytes_ totals the lengths
 * in the list, so both change together.
 */
#include "debug/watchpoints.h"

#include <algorithm>
#include <cstring>

namespace emu::gdb {

Watchpoints::Added Watchpoints::add(DebuggerMemory& memory, std::uint32_t address, std::uint32_t length) {
    // The sum is made in 64 bits, so even a length of 0xffffffff cannot wrap past the limit.
    if (bytes_ + length > kMaxBytes) return Added::TooLarge;
    std::string bytes = memory.read(address, length);
    if (length == 0 || bytes.size() != length) return Added::Unreadable;
    watched_.push_back({address, length, std::move(bytes)});
    bytes_ += length;
    return Added::Ok;
}

bool Watchpoints::remove(std::uint32_t address, std::uint32_t length) {
    // The same region may be added twice; one call removes one entry.
    auto it = std::find_if(watched_.begin(), watched_.end(),
                           [&](const Watched& w) { return w.address == address && w.length == length; });
    if (it == watched_.end()) return false;
    bytes_ -= it->length;
    watched_.erase(it);
    return true;
}

bool Watchpoints::unchanged(DebuggerMemory& memory, const Watched& w) {
    if (const std::uint8_t* p = memory.direct(w.address, w.length))
        return std::memcmp(p, w.bytes.data(), w.length) == 0;
    return memory.read(w.address, w.length) == w.bytes;
}

std::optional<std::uint32_t> Watchpoints::changed(DebuggerMemory& memory) {
    std::optional<std::uint32_t> first;
    for (Watched& w : watched_) {
        if (unchanged(memory, w)) continue;
        if (!first) first = w.address;
        // The loop goes on past the first change, or another region changed by the same step would
        // be reported at the next look.
        w.bytes = memory.read(w.address, w.length);
    }
    return first;
}

}  // namespace emu::gdb
