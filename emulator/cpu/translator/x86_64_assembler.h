// A small x86-64 assembler for the block translator: the integer moves,
// arithmetic, shifts, flag reads and jumps that translated ARM code uses,
// encoded into a byte buffer.  Jumps go to labels, bound before or after
// the jump; every jump takes a 32-bit displacement, so a label's position
// never changes the code before it.
#pragma once

#include <cstdint>
#include <vector>

namespace emu::x64 {

enum Reg : std::uint8_t { rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15, none = 0xff };

// [base + index * scale + disp]
struct Mem {
    Reg base;
    std::int32_t disp = 0;
    Reg index = none;
    std::uint8_t scale = 1;  // 1, 2, 4 or 8
};

// Condition codes, as in Jcc and SETcc.
enum class Cond : std::uint8_t { O, NO, C, NC, Z, NZ, BE, A, S, NS, P, NP, L, GE, LE, G };

// The arithmetic group, by its /digit.
enum class Alu : std::uint8_t { Add, Or, Adc, Sbb, And, Sub, Xor, Cmp };

// The shift group, by its /digit.
enum class Shift : std::uint8_t { Rol = 0, Ror = 1, Shl = 4, Shr = 5, Sar = 7 };

struct Label {
    unsigned id;
};

class Assembler {
public:
    const std::vector<std::uint8_t>& code() const { return code_; }
    std::size_t size() const { return code_.size(); }

    // 32-bit moves (a write of a 32-bit register clears its top half).
    void mov32(Reg dst, Reg src);
    void mov32(Reg dst, Mem src);
    void mov32(Mem dst, Reg src);
    void mov32(Reg dst, std::uint32_t imm);
    void mov32(Mem dst, std::uint32_t imm);
    void movzx8(Reg dst, Mem src);
    void movzx16(Reg dst, Mem src);
    void mov8(Mem dst, Reg src);
    void mov8(Mem dst, std::uint8_t imm);
    void mov16(Mem dst, std::uint16_t imm);
    void mov16(Mem dst, Reg src);
    // Sign-extending loads into a 32-bit register.
    void movsx8(Reg dst, Mem src);
    void movsx16(Reg dst, Mem src);
    // 64-bit moves.
    void mov64(Reg dst, Reg src);
    void mov64(Reg dst, Mem src);
    void mov64(Mem dst, Reg src);
    void mov64(Reg dst, std::uint64_t imm);
    void mov64(Mem dst, std::int32_t imm);  // sign-extended
    void lea64(Reg dst, Mem src);
    void movsxd64(Reg dst, Reg src);  // a 32-bit register sign-extended

    void alu32(Alu op, Reg dst, Reg src);
    void alu32(Alu op, Reg dst, Mem src);
    void alu32(Alu op, Reg dst, std::uint32_t imm);
    void alu32(Alu op, Mem dst, std::uint32_t imm);
    void alu64(Alu op, Reg dst, Reg src);
    void alu64(Alu op, Reg dst, Mem src);
    void alu64(Alu op, Reg dst, std::int32_t imm);  // sign-extended
    void alu64(Alu op, Mem dst, std::int32_t imm);  // sign-extended
    void shift32(Shift op, Reg dst, std::uint8_t count);
    void shift32(Shift op, Reg dst);  // by cl
    void shift64(Shift op, Reg dst, std::uint8_t count);
    void shift64(Shift op, Reg dst);  // by cl
    void imul32(Reg dst, Reg src, std::uint32_t imm);
    void imul32(Reg dst, Reg src);
    void imul64(Reg dst, Reg src);
    void imul32(Reg dst, Mem src, std::uint32_t imm);
    void not32(Reg dst);
    void test32(Reg a, Reg b);
    void test32(Reg a, std::uint32_t imm);
    void test64(Reg a, Reg b);
    void test8(Mem a, std::uint8_t imm);
    void bt32(Reg bits, Reg index);
    void setcc(Cond cond, Reg dst);  // the low byte of dst
    void setcc(Cond cond, Mem dst);  // a byte

    void push(Reg r);
    void pop(Reg r);
    void call(Reg target);
    void jmp(Reg target);
    void ret();

    // Pads with NOPs to a multiple of `bytes` from the code's start (a
    // loop's head on a line of its own).
    void align(std::size_t bytes);

    Label newLabel();
    void bind(Label label);
    void jmp(Label label);
    void jcc(Cond cond, Label label);

    // Resolves every jump; all labels jumped to must be bound.
    void finish();

private:
    void byte(std::uint8_t b) { code_.push_back(b); }
    void imm32(std::uint32_t v);
    static std::uint8_t aluImmediateOpcode(std::int32_t imm);
    void aluImmediate(std::int32_t imm);
    // REX prefix (emitted only where needed, or always with `force`, for
    // byte registers beyond the first four), opcode bytes, then ModRM.
    void rex(bool w, unsigned reg, unsigned index, unsigned base, bool force = false);
    void opRegReg(bool w, std::initializer_list<std::uint8_t> opcode, unsigned reg, unsigned rm, bool byteReg = false);
    void opRegMem(bool w, std::initializer_list<std::uint8_t> opcode, unsigned reg, Mem m, bool byteReg = false);

    struct Fixup {
        std::size_t at;  // where the rel32 field starts
        unsigned label;
    };
    std::vector<std::uint8_t> code_;
    std::vector<std::int64_t> labels_;  // positions, -1 while unbound
    std::vector<Fixup> fixups_;
};

}  // namespace emu::x64
