/*
 * Keeps a set of owners for each address and changes the core's own breakpoints only when an
 * address gains its first owner or loses its last. That map is what add and remove edit and the
 * queries read. An owner has to come from newOwner before it can add.
 */
#include "harness/breakpoints.h"

#include <stdexcept>

namespace emu {

Breakpoints::Owner Breakpoints::newOwner(std::string name) {
    names_.push_back(std::move(name));
    return static_cast<Owner>(names_.size() - 1);
}

bool Breakpoints::add(Owner owner, std::uint32_t address) {
    if (owner < 0 || static_cast<std::size_t>(owner) >= names_.size())
        throw std::invalid_argument("breakpoint owner " + std::to_string(owner) + " was never made");
    // Indexing creates the entry, so the owner check comes first: a throw after it would leave an
    // empty set that isSet counts as set.
    std::set<Owner>& holders = holders_[address];
    if (holders.empty()) core_.addBreakpoint(address);
    return holders.insert(owner).second;
}

bool Breakpoints::remove(Owner owner, std::uint32_t address) {
    auto it = holders_.find(address);
    if (it == holders_.end() || it->second.erase(owner) == 0) return false;
    if (it->second.empty()) {
        holders_.erase(it);
        core_.removeBreakpoint(address);
    }
    return true;
}

void Breakpoints::removeAll(Owner owner) {
    // addresses returns a copy, so remove can erase map entries while this loop runs.
    for (std::uint32_t address : addresses(owner)) remove(owner, address);
}

bool Breakpoints::holds(Owner owner, std::uint32_t address) const {
    auto it = holders_.find(address);
    return it != holders_.end() && it->second.count(owner) != 0;
}

std::vector<std::string> Breakpoints::owners(std::uint32_t address) const {
    std::vector<std::string> out;
    auto it = holders_.find(address);
    if (it == holders_.end()) return out;
    for (Owner o : it->second) out.push_back(names_[static_cast<std::size_t>(o)]);
    return out;
}

std::vector<std::uint32_t> Breakpoints::addresses(Owner owner) const {
    std::vector<std::uint32_t> out;
    for (const auto& [address, holders] : holders_)
        if (holders.count(owner)) out.push_back(address);
    return out;
}

}  // namespace emu
