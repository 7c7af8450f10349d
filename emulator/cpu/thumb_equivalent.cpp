#include "thumb_equivalent.h"

#include "cpu/arm_instruction.h"

namespace emu::thumb {

namespace {

using u32 = std::uint32_t;
using enum arm::Opcode;

constexpr u32 kAlways = u32{arm::kAlways} << 28;
constexpr u32 kS = 1u << 20;
constexpr u32 kSp = arm::kSp;

// Data processing on registers: opcode, S, rn, rd, rm.
u32 aluRegister(arm::Opcode opcode, bool s, u32 rn, u32 rd, u32 rm) {
    return kAlways | static_cast<u32>(opcode) << 21 | (s ? kS : 0) | rn << 16 | rd << 12 | rm;
}
// Data processing with an immediate of 8 bits rotated right by 2 * rot.
u32 aluImmediate(arm::Opcode opcode, bool s, u32 rn, u32 rd, u32 imm8, u32 rot = 0) {
    return kAlways | 1u << 25 | static_cast<u32>(opcode) << 21 | (s ? kS : 0) | rn << 16 | rd << 12 | rot << 8 | imm8;
}

// Format 4: the ALU operations on low registers.
std::optional<u32> aluOperation(u32 op) {
    const u32 rd = op & 7, rs = (op >> 3) & 7;
    // LSL, LSR, ASR and ROR by a register: MOVS rd, rd, <shift> rs.
    const auto shift = [&](u32 type) { return aluRegister(Mov, true, 0, rd, rd) | rs << 8 | type << 5 | 1u << 4; };
    switch ((op >> 6) & 15) {
        case 0x0: return aluRegister(And, true, rd, rd, rs);
        case 0x1: return aluRegister(Eor, true, rd, rd, rs);
        case 0x2: return shift(0);
        case 0x3: return shift(1);
        case 0x4: return shift(2);
        case 0x5: return aluRegister(Adc, true, rd, rd, rs);
        case 0x6: return aluRegister(Sbc, true, rd, rd, rs);
        case 0x7: return shift(3);
        case 0x8: return aluRegister(Tst, true, rd, 0, rs);
        case 0x9: return aluImmediate(Rsb, true, rs, rd, 0);
        case 0xa: return aluRegister(Cmp, true, rd, 0, rs);
        case 0xb: return aluRegister(Cmn, true, rd, 0, rs);
        case 0xc: return aluRegister(Orr, true, rd, rd, rs);
        case 0xd: return std::nullopt;  // MUL
        case 0xe: return aluRegister(Bic, true, rd, rd, rs);
        default: return aluRegister(Mvn, true, 0, rd, rs);
    }
}

// Formats 1 to 3: shifts by an immediate, ADDS and SUBS of three
// registers or an immediate, and MOV, CMP, ADD, SUB with an 8-bit one.
u32 shiftAddSubtractOrImmediate(u32 op) {
    const u32 rd = op & 7, rb = (op >> 3) & 7;
    if ((op >> 13) == 0) {
        if (((op >> 11) & 3) != 3)  // format 1: LSL, LSR, ASR #imm5 (MOVS rd, rb, <shift> #imm5)
            return aluRegister(Mov, true, 0, rd, rb) | ((op >> 6) & 31) << 7 | ((op >> 11) & 3) << 5;
        const bool immediate = (op >> 10) & 1;  // format 2: ADDS, SUBS rd, rb, rn or #imm3
        const arm::Opcode opcode = (op >> 9) & 1 ? Sub : Add;
        const u32 field = (op >> 6) & 7;
        return immediate ? aluImmediate(opcode, true, rb, rd, field) : aluRegister(opcode, true, rb, rd, field);
    }
    const u32 r = (op >> 8) & 7, imm = op & 0xff;  // format 3: MOV, CMP, ADD, SUB rd, #imm8
    switch ((op >> 11) & 3) {
        case 0: return aluImmediate(Mov, true, 0, r, imm);
        case 1: return aluImmediate(Cmp, true, r, 0, imm);
        case 2: return aluImmediate(Add, true, r, r, imm);
        default: return aluImmediate(Sub, true, r, r, imm);
    }
}

// Format 5 on high registers, not PC; BX has none.
std::optional<u32> highRegister(u32 op) {
    const u32 d = (op & 7) | ((op >> 4) & 8), m = ((op >> 3) & 15);
    if (d == 15 || m == 15) return std::nullopt;
    switch ((op >> 8) & 3) {
        case 0: return aluRegister(Add, false, d, d, m);
        case 1: return aluRegister(Cmp, true, d, 0, m);
        case 2: return aluRegister(Mov, false, 0, d, m);
        default: return std::nullopt;
    }
}

// Formats 7, 9, 10 and 11: the loads and stores that have an equivalent.
std::optional<u32> transfer(u32 op) {
    const u32 rd = op & 7, rb = (op >> 3) & 7;
    const u32 load = ((op >> 11) & 1) << 20;
    if ((op >> 12) == 0b0101 && !(op & 0x200))  // format 7: LDR, STR, LDRB, STRB [rb, ro]
        return kAlways | 0x07800000 | load | ((op >> 10) & 1) << 22 | rb << 16 | rd << 12 | ((op >> 6) & 7);
    if ((op >> 13) == 0b011) {  // format 9: LDR, STR, LDRB, STRB [rb, #imm5]
        const bool byte = (op >> 12) & 1;
        const u32 offset = ((op >> 6) & 31) * (byte ? 1 : 4);
        return kAlways | 0x05800000 | load | (byte ? 1u << 22 : 0) | rb << 16 | rd << 12 | offset;
    }
    if ((op >> 12) == 0b1000) {  // format 10: LDRH, STRH [rb, #imm5 * 2]
        const u32 offset = ((op >> 6) & 31) * 2;
        return kAlways | 0x01c000b0 | load | rb << 16 | rd << 12 | (offset >> 4) << 8 | (offset & 15);
    }
    if ((op >> 12) == 0b1001)  // format 11: LDR, STR [sp, #imm8 * 4]
        return kAlways | 0x05800000 | load | kSp << 16 | ((op >> 8) & 7) << 12 | (op & 0xff) * 4;
    return std::nullopt;
}

// Formats 14 and 15 with a list: PUSH as STMDB sp!, POP as LDMIA sp!
// (LR and PC the extra register), STMIA and LDMIA rb!.  Empty lists, which
// move PC and 64 bytes, have none.
std::optional<u32> multiple(u32 op) {
    const u32 list = op & 0xff, extra = (op >> 8) & 1;
    if ((op & 0xf600) == 0xb400) {
        const bool pop = (op >> 11) & 1;
        if (!list && !extra) return std::nullopt;
        const u32 registers = list | extra << (pop ? 15 : 14);
        return kAlways | (pop ? 0x08bd0000u : 0x092d0000u) | registers;
    }
    if ((op & 0xf000) == 0xc000 && list)
        return kAlways | 0x08a00000 | ((op >> 11) & 1) << 20 | ((op >> 8) & 7) << 16 | list;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> armEquivalent(std::uint16_t thumbOp) {
    const u32 op = thumbOp;
    if ((op >> 13) <= 1) return shiftAddSubtractOrImmediate(op);
    if ((op >> 10) == 0b010000) return aluOperation(op);
    if ((op >> 10) == 0b010001) return highRegister(op);
    if (const auto word = transfer(op)) return word;
    if ((op >> 11) == 0b10101)  // format 12 from SP: ADD rd, sp, #imm8 * 4
        return aluImmediate(Add, false, kSp, (op >> 8) & 7, op & 0xff, 15);
    if ((op >> 8) == 0b10110000)  // format 13: ADD, SUB sp, #imm7 * 4
        return aluImmediate((op >> 7) & 1 ? Sub : Add, false, kSp, kSp, op & 0x7f, 15);
    if ((op >> 12) == 0b1101 && ((op >> 8) & 15) < 14)  // format 16: B<cond>, out of the block
        return ((op >> 8) & 15) << 28 | 0x0a000000;
    return std::nullopt;
}

std::optional<std::uint32_t> translatedEquivalent(std::uint16_t thumbOp) {
    const u32 op = thumbOp;
    if ((op & 0xff80) == 0x4700) return kAlways | 0x012fff10 | ((op >> 3) & 15);  // format 5: BX, H1 clear
    if (const auto list = multiple(op)) return list;
    const u32 rd = (op >> 8) & 7;
    if ((op >> 11) == 0b01001) return kAlways | 0x059f0000 | rd << 12 | (op & 0xff) * 4;      // format 6: LDR [pc, #]
    if ((op >> 11) == 0b10100) return aluImmediate(Add, false, arm::kPc, rd, op & 0xff, 15);  // format 12: ADD rd, pc
    if ((op & 0xffc0) == 0x4340)  // format 4: MUL rd, rs as MULS rd, rs, rd (the cycles by rd)
        return kAlways | kS | (op & 7) << 16 | (op & 7) << 8 | 0x90 | ((op >> 3) & 7);
    if ((op & 0xf200) == 0x5200) {  // format 8: STRH, LDRSB, LDRH, LDRSH [rb, ro]
        const u32 h = (op >> 11) & 1, s = (op >> 10) & 1;
        const u32 load = h || s ? 1u << 20 : 0, sh = s ? 2 + h : 1;
        return kAlways | 0x01800090 | load | ((op >> 3) & 7) << 16 | (op & 7) << 12 | sh << 5 | ((op >> 6) & 7);
    }
    return armEquivalent(thumbOp);
}

}  // namespace emu::thumb
