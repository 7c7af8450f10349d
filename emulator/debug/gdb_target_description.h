// The target description GDB reads with qXfer:features:read:target.xml:
// an ARMv4T with GDB's ARM core feature (r0-r12, sp, lr, pc, cpsr) and
// our own feature with every mode's banked registers (gdb_registers.h),
// which GDB lists with `info registers`.
#pragma once

#include <string>

namespace emu::gdb {

const std::string& targetDescription();

}  // namespace emu::gdb
