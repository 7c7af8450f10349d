// Breakpoints with owners.  Several users set breakpoints on one core (the
// harness's own runs to a symbol and its calls, a test, a debugger); an
// address stays set in the core while at least one owner holds it, so one
// user's removal never drops another's.
//
//     emu::Breakpoints::Owner mine = fw.breakpoints().newOwner("my test");
//     fw.breakpoints().add(mine, fw.address("lcd_clear"));
//     fw.run(emu::seconds(1));                    // Breakpoint at lcd_clear
//     fw.breakpoints().removeAll(mine);
//
// The core keeps a plain set of addresses (cpu/board_cpu.h); everything
// that sets breakpoints on a Firmware's core goes through here.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cpu/board_cpu.h"

namespace emu {

class Breakpoints {
public:
    using Owner = int;

    explicit Breakpoints(BoardCpu& core) : core_(core) {}
    Breakpoints(const Breakpoints&) = delete;
    Breakpoints& operator=(const Breakpoints&) = delete;

    // A new owner; `name` is what owners() reports of it.
    Owner newOwner(std::string name);

    // False when the owner already held the address (it holds it once).
    bool add(Owner owner, std::uint32_t address);
    // False when the owner did not hold it; the core's breakpoint goes
    // only with the last owner.
    bool remove(Owner owner, std::uint32_t address);
    void removeAll(Owner owner);

    bool holds(Owner owner, std::uint32_t address) const;
    bool isSet(std::uint32_t address) const { return holders_.count(address) != 0; }
    // The names of the address's owners, in the order they became owners.
    std::vector<std::string> owners(std::uint32_t address) const;
    // The addresses the owner holds, in order.
    std::vector<std::uint32_t> addresses(Owner owner) const;

private:
    BoardCpu& core_;
    std::vector<std::string> names_;                    // by owner
    std::map<std::uint32_t, std::set<Owner>> holders_;  // by address: never empty
};

}  // namespace emu
