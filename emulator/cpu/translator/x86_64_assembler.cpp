/*
 * Turns calls such as mov32 or jcc into x86-64 machine code, appended to code_ in the order of the
 * calls. Most instructions pass through opRegReg or opRegMem, which write the REX prefix, opcode
 * and operand bytes; an immediate, where there is one, is appended by the caller afterwards. Jumps
 * to labels are written with a zero displacement and noted in fixups_, so a label may be bound
 * before or after the jumps to it. finish() fills the displacements in, so it has to come after
 * the last bind and before the code runs.
 */
#include "x86_64_assembler.h"

#include <cstring>
#include <stdexcept>

namespace emu::x64 {

namespace {

// Operand fields hold three bits of a register's number; the fourth goes into the REX prefix.
std::uint8_t low3(unsigned r) { return static_cast<std::uint8_t>(r & 7); }
bool fitsInByte(std::int64_t v) { return v >= -128 && v <= 127; }

}  // namespace

void Assembler::imm32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

// W, R, X and B are bits 3 to 0: a 64-bit operation with reg 8 and base 12 gives 8 | 4 | 1, the
// byte 0x4d. With no bit set the prefix is left out unless forced.
void Assembler::rex(bool w, unsigned reg, unsigned index, unsigned base, bool force) {
    const std::uint8_t bits =
        static_cast<std::uint8_t>((w ? 8 : 0) | ((reg >> 3) & 1) << 2 | ((index >> 3) & 1) << 1 | ((base >> 3) & 1));
    if (bits || force) byte(0x40 | bits);
}

void Assembler::opRegReg(bool w, std::initializer_list<std::uint8_t> opcode, unsigned reg, unsigned rm, bool byteReg) {
    // Without a REX prefix, byte registers 4 to 7 mean ah, ch, dh and bh; an empty prefix makes
    // them spl, bpl, sil and dil.
    rex(w, reg, 0, rm, byteReg && (reg >= 4 || rm >= 4));
    for (std::uint8_t b : opcode) byte(b);
    byte(static_cast<std::uint8_t>(0xc0 | low3(reg) << 3 | low3(rm)));
}

void Assembler::opRegMem(bool w, std::initializer_list<std::uint8_t> opcode, unsigned reg, Mem m, bool byteReg) {
    const unsigned index = m.index == none ? 0 : m.index;
    rex(w, reg, index, m.base, byteReg && reg >= 4);
    for (std::uint8_t b : opcode) byte(b);
    // rbp and r13 as a base need a displacement; rsp and r12 need a SIB.
    const bool needSib = m.index != none || low3(m.base) == 4;
    // Mod 0 with low bits 5 would mean no base register at all, so rbp and r13 get a one-byte
    // displacement of 0.
    const unsigned mod = m.disp == 0 && low3(m.base) != 5 ? 0 : fitsInByte(m.disp) ? 1 : 2;
    byte(static_cast<std::uint8_t>(mod << 6 | low3(reg) << 3 | (needSib ? 4 : low3(m.base))));
    if (needSib) {
        const unsigned scale = m.scale == 8 ? 3 : m.scale == 4 ? 2 : m.scale == 2 ? 1 : 0;
        // Index field 4 without REX.X means no index, so rsp cannot be one, while r12 can. A plain
        // [rsp] gets the SIB byte 0x24.
        const unsigned indexField = m.index == none ? 4 : low3(m.index);
        byte(static_cast<std::uint8_t>(scale << 6 | indexField << 3 | low3(m.base)));
    }
    if (mod == 1)
        byte(static_cast<std::uint8_t>(m.disp));
    else if (mod == 2)
        imm32(static_cast<std::uint32_t>(m.disp));
}

void Assembler::mov32(Reg dst, Reg src) { opRegReg(false, {0x89}, src, dst); }
void Assembler::mov32(Reg dst, Mem src) { opRegMem(false, {0x8b}, dst, src); }
void Assembler::mov32(Mem dst, Reg src) { opRegMem(false, {0x89}, src, dst); }
// Leaves the flags alone, even for zero, and clears the upper half of the 64-bit register.
void Assembler::mov32(Reg dst, std::uint32_t imm) {
    rex(false, 0, 0, dst);
    byte(static_cast<std::uint8_t>(0xb8 + low3(dst)));
    imm32(imm);
}
void Assembler::mov32(Mem dst, std::uint32_t imm) {
    opRegMem(false, {0xc7}, 0, dst);
    imm32(imm);
}
void Assembler::movzx8(Reg dst, Mem src) { opRegMem(false, {0x0f, 0xb6}, dst, src); }
void Assembler::movzx16(Reg dst, Mem src) { opRegMem(false, {0x0f, 0xb7}, dst, src); }
void Assembler::mov8(Mem dst, Reg src) { opRegMem(false, {0x88}, src, dst, true); }
void Assembler::mov8(Mem dst, std::uint8_t imm) {
    opRegMem(false, {0xc6}, 0, dst);
    byte(imm);
}
void Assembler::mov16(Mem dst, std::uint16_t imm) {
    // The operand-size prefix goes before opRegMem because a REX prefix must stand directly before
    // the opcode. It also shrinks the immediate to two bytes.
    byte(0x66);
    opRegMem(false, {0xc7}, 0, dst);
    byte(static_cast<std::uint8_t>(imm));
    byte(static_cast<std::uint8_t>(imm >> 8));
}
void Assembler::mov16(Mem dst, Reg src) {
    byte(0x66);
    opRegMem(false, {0x89}, src, dst);
}
void Assembler::movsx8(Reg dst, Mem src) { opRegMem(false, {0x0f, 0xbe}, dst, src); }
void Assembler::movsx16(Reg dst, Mem src) { opRegMem(false, {0x0f, 0xbf}, dst, src); }

void Assembler::mov64(Reg dst, Reg src) { opRegReg(true, {0x89}, src, dst); }
void Assembler::mov64(Reg dst, Mem src) { opRegMem(true, {0x8b}, dst, src); }
void Assembler::mov64(Mem dst, Reg src) { opRegMem(true, {0x89}, src, dst); }
void Assembler::mov64(Reg dst, std::uint64_t imm) {
    // A 32-bit move zero-extends, so the short form serves here. The instruction's length
    // therefore depends on the value.
    if (imm <= 0xffffffffu) return mov32(dst, static_cast<std::uint32_t>(imm));
    rex(true, 0, 0, dst);
    byte(static_cast<std::uint8_t>(0xb8 + low3(dst)));
    imm32(static_cast<std::uint32_t>(imm));
    imm32(static_cast<std::uint32_t>(imm >> 32));
}
// The processor sign-extends the 32 bits: -1 stores 64 one bits.
void Assembler::mov64(Mem dst, std::int32_t imm) {
    opRegMem(true, {0xc7}, 0, dst);
    imm32(static_cast<std::uint32_t>(imm));
}
void Assembler::lea64(Reg dst, Mem src) { opRegMem(true, {0x8d}, dst, src); }
void Assembler::movsxd64(Reg dst, Reg src) { opRegReg(true, {0x63}, dst, src); }

// The operation's number picks its opcode row: 5, x86's SUB, gives 0x29 here and 0x2b in the forms
// that read memory.
void Assembler::alu32(Alu op, Reg dst, Reg src) {
    opRegReg(false, {static_cast<std::uint8_t>(static_cast<unsigned>(op) * 8 + 1)}, src, dst);
}
// The arithmetic group with an immediate: a sign-extended byte where it
// fits, else 32 bits.
std::uint8_t Assembler::aluImmediateOpcode(std::int32_t imm) { return fitsInByte(imm) ? 0x83 : 0x81; }
void Assembler::aluImmediate(std::int32_t imm) {
    if (fitsInByte(imm))
        byte(static_cast<std::uint8_t>(imm));
    else
        imm32(static_cast<std::uint32_t>(imm));
}

void Assembler::alu32(Alu op, Reg dst, std::uint32_t imm) {
    // Taken as signed, 0xffffffff is -1 and fits in a byte; 128 does not, since the byte 0x80
    // would extend to 0xffffff80.
    const auto value = static_cast<std::int32_t>(imm);
    opRegReg(false, {aluImmediateOpcode(value)}, static_cast<unsigned>(op), dst);
    aluImmediate(value);
}
void Assembler::alu32(Alu op, Mem dst, std::uint32_t imm) {
    const auto value = static_cast<std::int32_t>(imm);
    opRegMem(false, {aluImmediateOpcode(value)}, static_cast<unsigned>(op), dst);
    aluImmediate(value);
}
void Assembler::alu64(Alu op, Reg dst, Reg src) {
    opRegReg(true, {static_cast<std::uint8_t>(static_cast<unsigned>(op) * 8 + 1)}, src, dst);
}
void Assembler::alu32(Alu op, Reg dst, Mem src) {
    opRegMem(false, {static_cast<std::uint8_t>(static_cast<unsigned>(op) * 8 + 3)}, dst, src);
}
void Assembler::alu64(Alu op, Reg dst, Mem src) {
    opRegMem(true, {static_cast<std::uint8_t>(static_cast<unsigned>(op) * 8 + 3)}, dst, src);
}
void Assembler::alu64(Alu op, Reg dst, std::int32_t imm) {
    opRegReg(true, {aluImmediateOpcode(imm)}, static_cast<unsigned>(op), dst);
    aluImmediate(imm);
}
void Assembler::alu64(Alu op, Mem dst, std::int32_t imm) {
    opRegMem(true, {aluImmediateOpcode(imm)}, static_cast<unsigned>(op), dst);
    aluImmediate(imm);
}
void Assembler::shift32(Shift op, Reg dst, std::uint8_t count) {
    opRegReg(false, {0xc1}, static_cast<unsigned>(op), dst);
    byte(count);
}
// The count comes from cl, taken modulo 32: a count of 32 changes neither the value nor the flags.
void Assembler::shift32(Shift op, Reg dst) { opRegReg(false, {0xd3}, static_cast<unsigned>(op), dst); }
void Assembler::shift64(Shift op, Reg dst) { opRegReg(true, {0xd3}, static_cast<unsigned>(op), dst); }
void Assembler::shift64(Shift op, Reg dst, std::uint8_t count) {
    opRegReg(true, {0xc1}, static_cast<unsigned>(op), dst);
    byte(count);
}
void Assembler::imul32(Reg dst, Reg src, std::uint32_t imm) {
    opRegReg(false, {0x69}, dst, src);
    imm32(imm);
}
void Assembler::imul32(Reg dst, Reg src) { opRegReg(false, {0x0f, 0xaf}, dst, src); }
void Assembler::imul64(Reg dst, Reg src) { opRegReg(true, {0x0f, 0xaf}, dst, src); }
void Assembler::imul32(Reg dst, Mem src, std::uint32_t imm) {
    opRegMem(false, {0x69}, dst, src);
    imm32(imm);
}
// The 2 is no register but part of the opcode, in ModRM's reg field; 0 there makes 0xf7 a TEST.
// NOT leaves the flags as they were.
void Assembler::not32(Reg dst) { opRegReg(false, {0xf7}, 2, dst); }
void Assembler::test32(Reg a, Reg b) { opRegReg(false, {0x85}, b, a); }
void Assembler::test32(Reg a, std::uint32_t imm) {
    opRegReg(false, {0xf7}, 0, a);
    imm32(imm);
}
void Assembler::test64(Reg a, Reg b) { opRegReg(true, {0x85}, b, a); }
void Assembler::test8(Mem a, std::uint8_t imm) {
    opRegMem(false, {0xf6}, 0, a);
    byte(imm);
}
void Assembler::bt32(Reg bits, Reg index) { opRegReg(false, {0x0f, 0xa3}, index, bits); }
// Writes the low byte only; the register's other bits keep their old value.
void Assembler::setcc(Cond cond, Reg dst) {
    opRegReg(false, {0x0f, static_cast<std::uint8_t>(0x90 + static_cast<unsigned>(cond))}, 0, dst, true);
}
void Assembler::setcc(Cond cond, Mem dst) {
    opRegMem(false, {0x0f, static_cast<std::uint8_t>(0x90 + static_cast<unsigned>(cond))}, 0, dst);
}

void Assembler::push(Reg r) {
    rex(false, 0, 0, r);
    byte(static_cast<std::uint8_t>(0x50 + low3(r)));
}
void Assembler::pop(Reg r) {
    rex(false, 0, 0, r);
    byte(static_cast<std::uint8_t>(0x58 + low3(r)));
}
void Assembler::call(Reg target) { opRegReg(false, {0xff}, 2, target); }
void Assembler::jmp(Reg target) { opRegReg(false, {0xff}, 4, target); }
void Assembler::ret() { byte(0xc3); }

// Pads with one-byte NOPs, so running into the padding is harmless. Alignment counts from the
// buffer's start, and holds in memory only if the code is placed on such a boundary.
void Assembler::align(std::size_t bytes) {
    while (code_.size() % bytes != 0) byte(0x90);
}

Label Assembler::newLabel() {
    // -1 marks the label as unbound until bind() gives it an offset.
    labels_.push_back(-1);
    return Label{static_cast<unsigned>(labels_.size() - 1)};
}

void Assembler::bind(Label label) { labels_[label.id] = static_cast<std::int64_t>(code_.size()); }

void Assembler::jmp(Label label) {
    byte(0xe9);
    // Recorded before the placeholder is written, so the fixup points at the displacement's first
    // byte.
    fixups_.push_back({code_.size(), label.id});
    imm32(0);
}

void Assembler::jcc(Cond cond, Label label) {
    byte(0x0f);
    byte(static_cast<std::uint8_t>(0x80 + static_cast<unsigned>(cond)));
    fixups_.push_back({code_.size(), label.id});
    imm32(0);
}

void Assembler::finish() {
    for (const Fixup& f : fixups_) {
        const std::int64_t target = labels_[f.label];
        if (target < 0) throw std::logic_error("x86-64 assembler: a jump to an unbound label");
        // Displacements count from the end of their four bytes. A jmp at offset 10 has its field
        // at 11 and ends at 15: target 40 gives 25, and target 10 gives -5, stored as 0xfffffffb.
        const auto rel = static_cast<std::uint32_t>(target - static_cast<std::int64_t>(f.at + 4));
        std::memcpy(&code_[f.at], &rel, 4);
    }
    fixups_.clear();
}

}  // namespace emu::x64
