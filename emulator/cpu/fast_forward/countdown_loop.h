// Recognition of busy-wait countdown loops, so the core can skip their
// iterations with exactly the result of running them.
//
// The shape is the one a C++ compiler emits for a delay loop on a volatile
// 32-bit counter in memory (the firmware's calibrated delay):
//
//     loop: ldr  rX, [rB, #off]      load the counter
//           sub  rX, rX, #1          decrement it (subs allowed)
//           str  rX, [rB, #off]      store it back
//           ldr  rY, [rB, #off]      (any further loads of the counter)
//           cmp  rY, #0              test it (or the flags of subs)
//           bne  loop
//
// as one translated block that branches back to its own start.  What makes
// skipping exact: every register the block reads it has written first,
// except the base rB, which it never writes; the flags are set inside the
// block before the branch; the only memory it touches is the counter word.
// So the state carried from one iteration to the next is the counter alone,
// and k iterations from counter c leave exactly counter c − k (while every
// one of them loops, k ≤ c − 1) and k × length instructions executed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace emu {

struct CountdownLoop {
    int base;             // the base register rB
    std::int32_t offset;  // of the counter word from rB
    unsigned length;      // instructions per iteration
};

// `words` are the ARM instructions of a block starting at `address`.
std::optional<CountdownLoop> recogniseCountdownLoop(std::uint32_t address, std::span<const std::uint32_t> words);

}  // namespace emu
