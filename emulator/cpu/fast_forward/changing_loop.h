// Recognition of loops that can never come back to the registers they
// began an iteration with, so that the fast-forward need not watch them
// for a wait (board_cpu.h) and the core may let them go round in host code.
//
// The shape: an unconditional ADD or SUB of a nonzero immediate to a
// register from itself (rX <- rX ± imm), which no other instruction of the
// loop may write, at a place that every iteration passes exactly once
// (no branch before it jumps past it within the loop or back out of it,
// none after it jumps back over it but the loop's own).  Each iteration
// then moves rX by the same nonzero amount, and the registers at its end
// are never those of its start.  A branch forward out of the loop, before
// the step or after it, ends the loop's run: the next arrival at its start
// comes after code outside it, which this reading does not follow, and a
// wait through that code is the fast-forward's to find at that code's own
// branch back:
//
//     loop: ldr  r5, [r1], #4
//           str  r5, [r2], #4
//           subs r6, r6, #1         r6 moves by -1 every time round
//           bne  loop
//
// Or the same with a load or store that always writes back its base moved
// by a nonzero immediate, the base written by nothing else in the loop:
//
//     loop: ldrb r3, [r2], #1       r2 moves by 1 every time round
//           mvn  r3, r3
//           cmp  lr, r2
//           strb r3, [ip, #1]!      and ip too
//           bne  loop
//
// A loop with an instruction whose effect on the registers is not read
// here (a call, an exception, a write of PC or of the CPSR, which may
// switch the bank, a coprocessor instruction) is not recognised.
#pragma once

#include <cstdint>
#include <span>

namespace emu {

// `words` are the ARM instructions of a loop whose last one is the branch
// back to its first.
bool changesEveryIteration(std::span<const std::uint32_t> words);
// The same by a base written back.
bool stepsABaseEveryIteration(std::span<const std::uint32_t> words);

}  // namespace emu
