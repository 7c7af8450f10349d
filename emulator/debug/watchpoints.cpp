/*
 * Finds writes by comparing memory with a stored copy of each region: add() takes the first copy
 * and changed() renews it.
 */
#include "debug/watchpoints.h"

#include <algorithm>

namespace emu::gdb {

bool Watchpoints::add(DebuggerMemory& memory, std::uint32_t address, std::uint32_t length) {
    std::string bytes = memory.read(address, length);
    if (length == 0 || bytes.size() != length) return false;
    watched_.push_back({address, length, std::move(bytes)});
    return true;
}

bool Watchpoints::remove(std::uint32_t address, std::uint32_t length) {
    auto it = std::find_if(watched_.begin(), watched_.end(),
                           [&](const Watched& w) { return w.address == address && w.length == length; });
    if (it == watched_.end()) return false;
    watched_.erase(it);
    return true;
}

std::optional<std::uint32_t> Watchpoints::changed(DebuggerMemory& memory) {
    std::optional<std::uint32_t> first;
    for (Watched& w : watched_) {
        std::string now = memory.read(w.address, w.length);
        if (now == w.bytes) continue;
        // Only the first hit is returned, but the loop goes on to renew the later regions;
        // otherwise their old changes would be reported at the next call.
        if (!first) first = w.address;
        w.bytes = std::move(now);
    }
    return first;
}

}  // namespace emu::gdb
