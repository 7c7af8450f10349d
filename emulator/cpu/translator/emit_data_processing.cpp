// The emitter's data processing: the second operand and the shifter, the
// ALU's operations, the flags they set and read, and MRS of the CPSR.
#include "cpu/translator/emitter.h"

#include "cpu/alu.h"

namespace emu::detail {

// The flags a native data-processing word sets where it runs.
unsigned Emitter::flagsSet(arm::DataProcessing w) {
    if (!w.setsFlags()) return 0;
    if (!arm::isLogical(w.opcode())) return kFlagsAll;
    const bool carry = (w.immediate() && w.immediateRotates()) || carriesShifterOut(w);
    return kFlagN | kFlagZ | (carry ? kFlagC : 0);
}

bool Emitter::nativeDataProcessing(std::uint32_t word) {
    const arm::DataProcessing w{word};
    if (w.group() != arm::kDataProcessingRegister && w.group() != arm::kDataProcessingImmediate) return false;
    const arm::Opcode opcode = w.opcode();
    if (arm::isTest(opcode) && !w.setsFlags()) return false;  // MRS, MSR, BX and the rest of that space
    if (w.rd() == arm::kPc) return false;
    if (w.immediate() || !w.shiftByRegister()) return true;
    // A register shifted by a register, not of PC (read 12 ahead); not a
    // multiply or transfer of this space.
    return !w.bit(7) && w.rn() != arm::kPc && w.rm() != arm::kPc && w.rs() != arm::kPc;
}

// Whether a logical instruction with S takes C from the shifter's carry
// out of a register shifted: by a register, or by an immediate but LSL
// #0 (which keeps C).
bool Emitter::carriesShifterOut(arm::DataProcessing w) {
    return w.setsFlags() && arm::isLogical(w.opcode()) && !w.immediate() &&
           (w.shiftByRegister() || w.shiftAmount() != 0 || w.shiftType() != alu::kLsl);
}

// Whether a native data-processing word reads C: ADC, SBC and RSC, RRX,
// and a logical one with S by a register, which keeps C where the
// amount is 0.
bool Emitter::readsCarry(arm::DataProcessing w) {
    if (arm::usesCarry(w.opcode())) return true;
    if (w.immediate()) return false;
    if (w.shiftByRegister()) return carriesShifterOut(w);
    return w.shiftType() == alu::kRor && w.shiftAmount() == 0;
}

// MRS of the CPSR, not into PC.
bool Emitter::nativeStatusRead(std::uint32_t word) {
    return (word & 0x0fff0fff) == 0x010f0000 && arm::Instruction{word}.rd() != arm::kPc;
}

// Register `r` as instruction `i` reads it: PC reads as its address + 8
// (Thumb's, which only the loads and ADD from PC read, as its address +
// 4 with bit 1 clear).
void Emitter::readRegister(Reg dst, unsigned r, unsigned i) {
    if (r == 15)
        a_.mov32(dst, thumb_ ? (address(i) + 4) & ~3u : address(i) + 8);
    else
        a_.mov32(dst, reg(r));
}

// `dst` shifted as an operand's register by an immediate (not RRX nor
// a shift by 32).
void Emitter::shiftByImmediate(Reg dst, arm::Instruction w) {
    static constexpr Shift kShifts[4] = {Shift::Shl, Shift::Shr, Shift::Sar, Shift::Ror};
    const unsigned amount = w.shiftAmount();
    if (amount != 0) a_.shift32(kShifts[w.shiftType()], dst, static_cast<std::uint8_t>(amount));
}

// ecx <- Rm shifted by Rs's low byte as the ARM shifter does (by 32 or
// more: LSL and LSR give 0, ASR the sign, ROR by the amount's low five
// bits), and the shift's internal cycle charged.
void Emitter::shiftByRegister(arm::Instruction w) {
    chargeCycles(costs_.internal());
    a_.mov32(rdx, reg(w.rm()));
    a_.mov32(rcx, reg(w.rs()));
    a_.alu32(Alu::And, rcx, 0xff);
    const Label within = a_.newLabel(), done = a_.newLabel();
    switch (w.shiftType()) {
        case alu::kLsl:
        case alu::kLsr:
            a_.alu32(Alu::Cmp, rcx, 32);
            a_.jcc(Cond::C, within);
            a_.mov32(rdx, 0u);
            a_.jmp(done);
            a_.bind(within);
            a_.shift32(w.shiftType() == alu::kLsl ? Shift::Shl : Shift::Shr, rdx);
            a_.bind(done);
            break;
        case alu::kAsr:  // by 32 or more as by 31
            a_.alu32(Alu::Cmp, rcx, 31);
            a_.jcc(Cond::BE, within);
            a_.mov32(rcx, 31u);
            a_.bind(within);
            a_.shift32(Shift::Sar, rdx);
            break;
        default: a_.shift32(Shift::Ror, rdx); break;
    }
    a_.mov32(rcx, rdx);
}

// ecx <- Rm shifted by Rs's low byte and r9 <- the shifter's carry out
// (0 or 1), and the shift's internal cycle charged.  By 0: Rm, and C as
// it is.  LSL, LSR and ASR by 1 to 32 as 64-bit host shifts, whose
// bit 32 (LSL) or last bit out (LSR and ASR, by one less, then one more)
// is the carry, beyond 32 as by 33 (LSL, LSR: 0, carry 0) or 32 (ASR);
// ROR by the amount's low five bits, the carry the result's bit 31.
void Emitter::shiftByRegisterWithCarry(arm::Instruction w) {
    chargeCycles(costs_.internal());
    a_.movzx8(r9, flag(kFlagC));
    a_.mov32(rdx, reg(w.rm()));
    a_.mov32(rcx, reg(w.rs()));
    a_.alu32(Alu::And, rcx, 0xff);
    const Label done = a_.newLabel(), within = a_.newLabel();
    a_.test32(rcx, rcx);
    a_.jcc(Cond::Z, done);
    const auto clamp = [&](std::uint32_t most) {
        a_.alu32(Alu::Cmp, rcx, most);
        a_.jcc(Cond::BE, within);
        a_.mov32(rcx, most);
        a_.bind(within);
    };
    const auto lastOut = [&](Shift shift) {  // by one less, bit 0 out, then by one more
        a_.alu32(Alu::Sub, rcx, 1);
        a_.shift64(shift, rdx);
        a_.mov32(r9, rdx);
        a_.alu32(Alu::And, r9, 1);
        a_.shift64(shift, rdx, 1);
    };
    switch (w.shiftType()) {
        case alu::kLsl:
            clamp(33);
            a_.shift64(Shift::Shl, rdx);
            a_.mov64(r9, rdx);
            a_.shift64(Shift::Shr, r9, 32);
            a_.alu32(Alu::And, r9, 1);
            break;
        case alu::kLsr:
            clamp(33);
            lastOut(Shift::Shr);
            break;
        case alu::kAsr:
            a_.movsxd64(rdx, rdx);
            clamp(32);
            lastOut(Shift::Sar);
            break;
        default:
            a_.shift32(Shift::Ror, rdx);
            a_.mov32(r9, rdx);
            a_.shift32(Shift::Shr, r9, 31);
            break;
    }
    a_.bind(done);
    a_.mov32(rcx, rdx);
}

// ecx, Rm, shifted as an immediate amount of 0 says: LSR and ASR by 32,
// and RRX (C in at bit 31); r9 <- the carry out where `carry`.
void Emitter::shiftBy32OrExtended(arm::Instruction w, bool carry) {
    if (carry) a_.mov32(r9, rcx);
    if (w.shiftType() == alu::kRor) {
        if (carry) a_.alu32(Alu::And, r9, 1);
        a_.movzx8(rdx, flag(kFlagC));
        a_.shift32(Shift::Shl, rdx, 31);
        a_.shift32(Shift::Shr, rcx, 1);
        a_.alu32(Alu::Or, rcx, rdx);
        return;
    }
    if (carry) a_.shift32(Shift::Shr, r9, 31);
    if (w.shiftType() == alu::kAsr)
        a_.shift32(Shift::Sar, rcx, 31);
    else
        a_.mov32(rcx, 0u);
}

// The second operand into ecx (a register, shifted) or an immediate.
// Returns whether an immediate, then in `imm`.
bool Emitter::operand(unsigned i, std::uint32_t& imm) {
    const arm::DataProcessing w{*word(i)};
    if (w.immediate()) {
        imm = w.rotatedImmediate();
        return true;
    }
    const bool carry = carriesShifterOut(w);
    if (w.shiftByRegister()) {
        if (carry)
            shiftByRegisterWithCarry(w);
        else
            shiftByRegister(w);
        return false;
    }
    readRegister(rcx, w.rm(), i);
    if (!w.plainShift()) {
        shiftBy32OrExtended(w, carry);
        return false;
    }
    if (carry) a_.alu32(Alu::Xor, r9, r9);
    shiftByImmediate(rcx, w);
    // x86's last bit shifted out (rotated, the result's bit 31) is the
    // ARM shifter's carry for LSL, LSR, ASR and ROR by 1 to 31.
    if (carry) a_.setcc(Cond::C, r9);
    return false;
}

// rax <- rn op operand, the operand in ecx or `imm` (x86 flags as the
// ARM adder's, or by the result but for MOV and MVN); returns whether
// their C is a borrow, the ARM C inverted.
bool Emitter::operate(arm::Opcode opcode, bool immediate, std::uint32_t imm) {
    using enum arm::Opcode;
    const auto apply = [&](Alu alu) {
        if (immediate)
            a_.alu32(alu, rax, imm);
        else
            a_.alu32(alu, rax, rcx);
    };
    bool borrow = false;
    switch (opcode) {
        case And:
        case Tst: apply(Alu::And); break;
        case Eor:
        case Teq: apply(Alu::Xor); break;
        case Sub:
        case Cmp:
            apply(Alu::Sub);
            borrow = true;
            break;
        case Rsb:  // operand - rn
            if (immediate) a_.mov32(rcx, imm);
            a_.alu32(Alu::Sub, rcx, rax);
            a_.mov32(rax, rcx);
            borrow = true;
            break;
        case Add:
        case Cmn: apply(Alu::Add); break;
        case Orr: apply(Alu::Or); break;
        case Mov:
            if (immediate)
                a_.mov32(rax, imm);
            else
                a_.mov32(rax, rcx);
            break;
        case Bic:
            if (immediate) {
                a_.alu32(Alu::And, rax, ~imm);
            } else {
                a_.not32(rcx);
                a_.alu32(Alu::And, rax, rcx);
            }
            break;
        case Mvn:
            if (immediate) {
                a_.mov32(rax, ~imm);
            } else {
                a_.mov32(rax, rcx);
                a_.not32(rax);
            }
            break;
        case Adc:
            carryIn(false);
            apply(Alu::Adc);
            break;
        case Sbc:  // rn - operand - (1 - C): x86's borrow is the ARM C inverted
            carryIn(true);
            apply(Alu::Sbb);
            borrow = true;
            break;
        case Rsc:
            if (immediate) a_.mov32(rcx, imm);
            carryIn(true);
            a_.alu32(Alu::Sbb, rcx, rax);
            a_.mov32(rax, rcx);
            borrow = true;
            break;
    }
    return borrow;
}

// x86's CF <- the flag byte of C, or C inverted where `inverted`.
void Emitter::carryIn(bool inverted) {
    a_.movzx8(rdx, flag(kFlagC));
    if (inverted)
        a_.alu32(Alu::Cmp, rdx, 1);  // below 1: C clear
    else
        a_.alu32(Alu::Add, rdx, ~0u);  // carries out of 0xffffffff: C set
}

void Emitter::dataProcessing(unsigned i, Label) {
    const arm::DataProcessing w{*word(i)};
    const arm::Opcode opcode = w.opcode();
    std::uint32_t imm = 0;
    const bool immediate = operand(i, imm);
    if (arm::readsRn(opcode)) readRegister(rax, w.rn(), i);
    const bool borrow = operate(opcode, immediate, imm);
    // Flags that no later reader needs before they are set again are
    // not worked out.
    const unsigned live = steps_[i].live & flagsSet(w);
    // MOV and MVN have no x86 flags of their own but a shift's.
    const bool byTest = opcode == arm::Opcode::Mvn || (opcode == arm::Opcode::Mov && !shiftSetsFlags(w));
    if (arm::isLogical(opcode))
        flagsOfLogical(live, byTest, immediate, imm >> 31);
    else
        flagsOfArithmetic(live, borrow);
    if (!arm::isTest(opcode)) a_.mov32(reg(w.rd()), rax);
    // The next instruction may read the flags as x86's (where a test
    // set them, only where N or Z is live).
    if (w.setsFlags() && w.condition() == arm::kAlways && (!byTest || live & (kFlagN | kFlagZ)))
        hostFlags_ = !arm::isLogical(opcode) ? (borrow ? HostFlags::Subtracter : HostFlags::Adder)
                     : shiftSetsFlags(w)     ? HostFlags::Shifter
                                             : HostFlags::Logical;
}

// Whether the x86 flags of a MOV with S are the ARM N Z C: a register
// shifted by LSL, LSR or ASR by 1 to 31, whose host shift sets them
// (ROR sets no N or Z), and nothing after it changes them.
bool Emitter::shiftSetsFlags(arm::DataProcessing w) {
    return w.opcode() == arm::Opcode::Mov && carriesShifterOut(w) && !w.shiftByRegister() && w.shiftAmount() != 0 &&
           w.shiftType() != alu::kRor;
}

// The `live` ones of N Z C V into their bytes from the x86 flags of the
// operation just done (C inverted where a `borrow`).
void Emitter::flagsOfArithmetic(unsigned live, bool borrow) {
    if (live & kFlagN) a_.setcc(Cond::S, flag(kFlagN));
    if (live & kFlagZ) a_.setcc(Cond::Z, flag(kFlagZ));
    if (live & kFlagC) a_.setcc(borrow ? Cond::NC : Cond::C, flag(kFlagC));
    if (live & kFlagV) a_.setcc(Cond::O, flag(kFlagV));
}

// The `live` ones of N and Z from the result in eax (by the x86 flags
// of the operation, or `byTest`), and C: a rotated immediate's bit 31
// (`immediateCarry`), or the shifter's in r9.
void Emitter::flagsOfLogical(unsigned live, bool byTest, bool immediate, bool immediateCarry) {
    if (live & (kFlagN | kFlagZ) && byTest) a_.test32(rax, rax);
    if (live & kFlagN) a_.setcc(Cond::S, flag(kFlagN));
    if (live & kFlagZ) a_.setcc(Cond::Z, flag(kFlagZ));
    if (!(live & kFlagC)) return;
    if (immediate)
        a_.mov8(flag(kFlagC), immediateCarry ? 1 : 0);
    else
        a_.mov8(flag(kFlagC), r9);
}

// MRS of the CPSR: its flags from their bytes, the rest as it is.
void Emitter::statusRead(unsigned i, Label) {
    exactCpsr();
    a_.mov32(reg(arm::Instruction{*word(i)}.rd()), rcx);
}

}  // namespace emu::detail
