// Thumb loops read as the ARM instructions they stand for, so that the
// recognisers of busy-wait loops (countdown_loop.h, poll_loop.h,
// memory_poll_loop.h) read Thumb code too.
//
// Every Thumb instruction is defined by an ARM one (the data sheet's
// instruction set summary); the translation gives, for the forms those
// loops are made of, the ARM word of the same effect on registers, flags
// and memory: ALU operations, loads and stores with an immediate offset
// (SP-relative included) and branches.  The last instruction, a branch back
// to the loop's start, becomes an ARM branch back to the translated
// block's start; a conditional branch before it becomes one out of the
// block.  Other forms (PC-relative loads, register offsets, PUSH/POP, LDM
// and STM, BL, BX, SWI) have no translation, and a loop holding one is not
// recognised.  Cycles are not translated: the core measures an iteration.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace emu {

// `halfwords` are the Thumb instructions of a block that ends with a
// branch back to its own first one.
std::optional<std::vector<std::uint32_t>> armEquivalentLoop(std::span<const std::uint16_t> halfwords);

}  // namespace emu
