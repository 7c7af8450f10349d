// The ARM instruction a Thumb instruction stands for, for the forms that
// both the loop recognisers (fast_forward/thumb_loop.h) and the translator
// (translator/block_translator.h) read as ARM code.
//
// Every Thumb instruction is defined by an ARM one (the data sheet's
// instruction set summary); the word given has the same effect on
// registers, flags and memory: ALU operations, loads and stores with an
// immediate offset (SP-relative included), word and byte ones with a
// register offset, SP and ADD-from-SP arithmetic, and B<cond>, given as an
// ARM B<cond> of offset 0 (its target is the reader's to work out, from the
// Thumb word).  Other forms (PC-relative loads, halfword and signed
// register offsets, PUSH/POP, LDM and STM, MUL, B, BL, BX, SWI) have none
// in armEquivalent.  Cycles are not part of that equivalence: the
// translator's own (translatedEquivalent) adds forms whose cycles match
// too.
#pragma once

#include <cstdint>
#include <optional>

namespace emu::thumb {

std::optional<std::uint32_t> armEquivalent(std::uint16_t op);

// armEquivalent, and the forms that only the translator reads as ARM code,
// with the same effect and cycles as their Thumb handlers: BX, MUL, the
// halfword and signed transfers with a register offset, PUSH, POP, STMIA
// and LDMIA of a list, and the load and ADD from PC (which its reader
// reads as the instruction's address + 4 with bit 1 clear).
std::optional<std::uint32_t> translatedEquivalent(std::uint16_t op);

}  // namespace emu::thumb
