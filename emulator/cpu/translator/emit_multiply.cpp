// The emitter's multiplies: MUL, MLA and the long ones, MULS and MLAS,
// and the internal cycles the multiplier takes.
#include "cpu/translator/emitter.h"

namespace emu::detail {

// MUL and MLA, and UMULL, SMULL, UMLAL and SMLAL, without S; no
// register of theirs PC.
bool Emitter::nativeMultiply(std::uint32_t word) {
    const arm::Multiply w{word};
    if (w.group() != arm::kDataProcessingRegister || (word & 0xf0) != 0x90 || w.bit(20)) return false;
    const bool single = ((word >> 22) & 0x3f) == 0, wide = ((word >> 23) & 0x1f) == 1;
    if (!single && !wide) return false;
    for (unsigned r : {w.rn(), w.rs(), w.rm()})
        if (r == arm::kPc) return false;
    return (single && !w.bit(21)) || w.rd() != arm::kPc;
}

// MULS and MLAS; no register of theirs PC.
bool Emitter::nativeMultiplySettingFlags(std::uint32_t word) {
    return ((word >> 22) & 0x3f) == 0 && (word & 0xf0) == 0x90 && arm::Instruction{word}.bit(20) &&
           nativeMultiply(word & ~(1u << 20));
}

// MUL and MLA (the result left in eax), UMULL, SMULL, UMLAL and SMLAL,
// with the internal cycles the multiplier's bytes take as the data
// sheet gives them (alu::multiplyCycles), one more for a long one and
// one more to accumulate.
void Emitter::multiply(unsigned i, Label) {
    const arm::Multiply w{*word(i)};
    const bool accumulate = w.bit(21), wide = w.bit(23), isSigned = !wide || w.bit(22);
    multiplyCycles(w.rs(), isSigned, (wide ? 1 : 0) + (accumulate ? 1 : 0));
    if (!wide) {
        a_.mov32(rax, reg(w.rm()));
        a_.mov32(rcx, reg(w.rs()));
        a_.imul32(rax, rcx);
        if (accumulate) {
            a_.mov32(rcx, reg(w.addend()));
            a_.alu32(Alu::Add, rax, rcx);
        }
        a_.mov32(reg(w.destination()), rax);
        return;
    }
    const auto load = [&](Reg dst, unsigned r) {
        a_.mov32(dst, reg(r));
        if (isSigned) a_.movsxd64(dst, dst);
    };
    load(rax, w.rm());
    load(rcx, w.rs());
    a_.imul64(rax, rcx);
    if (accumulate) {
        a_.mov32(rdx, reg(w.destinationHigh()));
        a_.shift64(Shift::Shl, rdx, 32);
        a_.mov32(rcx, reg(w.destinationLow()));
        a_.alu64(Alu::Or, rdx, rcx);
        a_.alu64(Alu::Add, rax, rdx);
    }
    a_.mov32(reg(w.destinationLow()), rax);
    a_.shift64(Shift::Shr, rax, 32);
    a_.mov32(reg(w.destinationHigh()), rax);
}

// MULS and MLAS, on the exact CPSR: N and Z from the result, C and V
// kept.
void Emitter::multiplySettingFlags(unsigned i, Label next) {
    multiply(i, next);
    a_.mov32(rdx, rax);
    a_.alu32(Alu::And, rdx, kCpsrN);
    a_.alu32(Alu::Xor, rcx, rcx);
    a_.test32(rax, rax);
    a_.setcc(Cond::Z, rcx);
    a_.shift32(Shift::Shl, rcx, 30);
    a_.alu32(Alu::Or, rdx, rcx);
    a_.mov32(rcx, at(kField.cpsr));
    a_.alu32(Alu::And, rcx, ~(kCpsrN | kCpsrZ));
    a_.alu32(Alu::Or, rcx, rdx);
    a_.mov32(at(kField.cpsr), rcx);
}

// Charges the internal cycles of a multiply by register `rs`: 1 to 4
// by how many of its top bytes are all 0 (or all 1, where
// `isSigned`), and `more`.
void Emitter::multiplyCycles(unsigned rs, bool isSigned, unsigned more) {
    a_.mov32(rdx, reg(rs));
    if (isSigned) {  // the bits equal to bit 31 cleared
        a_.mov32(rcx, rdx);
        a_.shift32(Shift::Sar, rcx, 31);
        a_.alu32(Alu::Xor, rdx, rcx);
    }
    // 1, and 1 more for each of 2^8, 2^16 and 2^24 it is not below.
    a_.mov32(rcx, 1 + more);
    for (std::uint32_t bound : {1u << 8, 1u << 16, 1u << 24}) {
        a_.alu32(Alu::Cmp, rdx, bound);
        a_.alu32(Alu::Sbb, rcx, ~0u);
    }
    if (costs_.internal() != 0) {
        a_.imul32(rcx, rcx, costs_.internal());
        a_.alu64(Alu::Add, kCycles, rcx);
    }
}

}  // namespace emu::detail
