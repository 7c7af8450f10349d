// Recognition of busy-wait loops that poll memory until an interrupt
// handler changes it, so the core can skip their iterations with exactly
// the result of running them.
//
// The shape is what a C++ compiler emits for a wait on volatile flags that
// an interrupt handler sets, e.g. the menus' wait for a touch or a button:
//
//     loop: ldrb r3, [r4]            read a flag
//           cmp  r3, #0
//           bne  touched             leave when it is set
//           ldrb r3, [r5]            read another
//           cmp  r3, #0
//           beq  loop
//
// What qualifies: a block that ends with a branch back to its own start
// (any condition) and holds only loads (offset form, no writeback, from a
// base the block never writes or from PC), unconditional data processing
// on registers other than PC (no multiplies, no status transfers) and
// conditional branches out.  Every register and flag it reads is one it
// never writes, or one it wrote earlier in the same iteration.
//
// Why skipping is exact: such a block stores nothing, so within a slice
// (devices act only between slices) the memory it reads stays the same,
// and an iteration is a function of that memory and of registers it never
// writes: every iteration reads the same values, takes the same path and
// the same cycles, and leaves the registers and flags as the one before
// it.  One iteration that went round without leaving means all of them do,
// until an interrupt handler (between slices) changes the memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace emu {

struct MemoryPollLoop {
    struct Load {
        int base;             // the base register, or 15 for a load relative to PC
        std::int32_t offset;  // from the base register; with base 15, the address itself
    };
    // The loads, whose words must be in RAM or ROM (not a device) for the
    // loop to be skipped.
    std::vector<Load> loads;
};

// `words` are the ARM instructions of a block starting at `address`.
std::optional<MemoryPollLoop> recogniseMemoryPollLoop(std::uint32_t address, std::span<const std::uint32_t> words);

}  // namespace emu
