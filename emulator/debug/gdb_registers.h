// The registers the stub shows GDB, in the order of their remote numbers
// (the `g` packet's order and the numbers of `p` and `P`): r0-r15 and the
// CPSR as GDB's ARM core feature has them, then every mode's banked r8-r14
// and SPSR as an extra feature, read and written through the core's banked
// access without changing the mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/board_cpu.h"

namespace emu::gdb {

struct RegisterInfo {
    std::string name;
    bool core;       // in the ARM core feature (else the banked one)
    bool isPointer;  // shown as an address (sp, lr, pc and the banked r13/r14)
};

// Every register, by remote number.
const std::vector<RegisterInfo>& registers();

std::uint32_t readRegister(const BoardCpu& cpu, std::size_t number);
void writeRegister(BoardCpu& cpu, std::size_t number, std::uint32_t value);

}  // namespace emu::gdb
