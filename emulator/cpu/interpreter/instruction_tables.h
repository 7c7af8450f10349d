// The decode tables of the interpreter: one handler per form of ARM
// instruction (bits 27:20 and 7:4 of the word) and of Thumb instruction
// (bits 15:6), each compiled for its form.
#pragma once

#include <array>
#include <cstdint>

namespace emu {

class ArmInterpreter;

using InstructionHandler = void (*)(ArmInterpreter&, std::uint32_t);

extern const std::array<InstructionHandler, 4096> kArmHandlers;
// An ARM instruction's index in kArmHandlers: bits 27:20, then bits 7:4.
inline unsigned armKey(std::uint32_t op) { return ((op >> 16) & 0xff0) | ((op >> 4) & 0xf); }
extern const std::array<InstructionHandler, 1024> kThumbHandlers;
// B and BL by condition (bits 4:1 of the index) and link bit (bit 0).
extern const std::array<InstructionHandler, 32> kArmConditionalBranches;
// The core sets PC before each instruction, and r15 (the instruction's
// address + 8, or + 4 in Thumb) only for those that read it: these set it,
// then run the instruction's own handler, the ARM one where its condition
// holds.
extern const InstructionHandler kArmHandlerWithR15;
extern const InstructionHandler kThumbHandlerWithR15;

}  // namespace emu
