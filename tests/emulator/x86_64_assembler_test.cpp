// The block translator's assembler: each form it emits, against the bytes
// the GNU assembler gives the same instruction (REX prefixes, SIB bytes for
// rsp and r12, displacements for rbp and r13, short immediates).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpu/translator/x86_64_assembler.h"

namespace emu::x64 {
namespace {

// Checks the assembler in two ways. A table pairs an instruction's text with a callable that emits
// it and the bytes it must become; a loop runs each callable on an Assembler of its own, calls
// finish() and compares code() with the bytes. The text is only the failure message, so it must be
// kept in step with the call by hand. A second test emits a short sequence with labels, since a
// jump's displacement depends on where the code around it lies. Both read code() only after
// finish().
struct Encoding {
    const char* text;
    std::function<void(Assembler&)> emit;
    std::vector<std::uint8_t> bytes;
};

TEST(X86Assembler, EncodesEachFormAsTheGnuAssemblerDoes) {
    // To read the expected bytes: a REX prefix is 0x40 plus W (8) for a 64-bit operand, R (4)
    // extending the ModRM register, X (2) the SIB index and B (1) the base or rm register. So 0x45
    // extends two registers of a 32-bit operation, and 0x49 is a 64-bit operation with only the
    // base extended.
    const std::vector<Encoding> table = {
        {"mov eax, [rbx+8]",
         [](Assembler& a) {
             a.mov32(rax, Mem{rbx, 8});
         },
         {0x8b, 0x43, 0x08}},
        {"mov [r12+4], r8d",
         [](Assembler& a) {
             // The low three bits of r12 are 100, which in ModRM means that a SIB byte follows.
             // Hence 0x24 (no index, base 100) after ModRM 0x44, although the operand has no
             // index.
             a.mov32(Mem{r12, 4}, r8);
         },
         {0x45, 0x89, 0x44, 0x24, 0x04}},
        {"mov r13, [rbx+0x100]",
         [](Assembler& a) {
             // 0x100 doesn't fit a signed byte, so ModRM takes mod 10 (0xab) and four displacement
             // bytes follow.
             a.mov64(r13, Mem{rbx, 0x100});
         },
         {0x4c, 0x8b, 0xab, 0x00, 0x01, 0x00, 0x00}},
        {"cmp dword [r12], 0x12345678",
         [](Assembler& a) { a.alu32(Alu::Cmp, Mem{r12}, 0x12345678); },
         {0x41, 0x81, 0x3c, 0x24, 0x78, 0x56, 0x34, 0x12}},
        {"mov rdx, [r15+rcx+8]",
         [](Assembler& a) {
             // Mem's fields are base, displacement, index and scale. SIB 0x0f is scale 1, index
             // rcx (001) and base r15 (111 plus REX.B).
             a.mov64(rdx, Mem{r15, 8, rcx, 1});
         },
         {0x49, 0x8b, 0x54, 0x0f, 0x08}},
        {"sets r8b", [](Assembler& a) { a.setcc(Cond::S, r8); }, {0x41, 0x0f, 0x98, 0xc0}},
        {"setnc r10b", [](Assembler& a) { a.setcc(Cond::NC, r10); }, {0x41, 0x0f, 0x93, 0xc2}},
        {"sete byte [rbx+0x12]",
         [](Assembler& a) {
             a.setcc(Cond::Z, Mem{rbx, 0x12});
         },
         {0x0f, 0x94, 0x43, 0x12}},
        {"setnc byte [rbx+0x141]",
         [](Assembler& a) {
             a.setcc(Cond::NC, Mem{rbx, 0x141});
         },
         {0x0f, 0x93, 0x83, 0x41, 0x01, 0x00, 0x00}},
        {"imul eax, dword [rbx+0x40], 0x10204080",
         [](Assembler& a) {
             // The displacement comes before the immediate: 0x40 first, then 0x10204080 with its
             // low byte first.
             a.imul32(rax, Mem{rbx, 0x40}, 0x10204080);
         },
         {0x69, 0x43, 0x40, 0x80, 0x40, 0x20, 0x10}},
        {"movzx ecx, byte [rbx+rcx+0x40]",
         [](Assembler& a) {
             a.movzx8(rcx, Mem{rbx, 0x40, rcx, 1});
         },
         {0x0f, 0xb6, 0x4c, 0x0b, 0x40}},
        {"lea r8, [r9+r8*2]",
         [](Assembler& a) {
             // Base, index and destination are all extended registers here, so each REX bit is set
             // (0x4f). SIB 0x41 holds scale 2, index r8 and base r9.
             a.lea64(r8, Mem{r9, 0, r8, 2});
         },
         {0x4f, 0x8d, 0x04, 0x41}},
        {"mov word [rax+0x10], 3",
         [](Assembler& a) {
             a.mov16(Mem{rax, 0x10}, 3);
         },
         {0x66, 0xc7, 0x40, 0x10, 0x03, 0x00}},
        {"push r12", [](Assembler& a) { a.push(r12); }, {0x41, 0x54}},
        {"pop rbx", [](Assembler& a) { a.pop(rbx); }, {0x5b}},
        {"call rax", [](Assembler& a) { a.call(rax); }, {0xff, 0xd0}},
        {"jmp rax", [](Assembler& a) { a.jmp(rax); }, {0xff, 0xe0}},
        {"jmp r8", [](Assembler& a) { a.jmp(r8); }, {0x41, 0xff, 0xe0}},
        {"movzx edx, word [rcx+0x12]",
         [](Assembler& a) {
             a.movzx16(rdx, Mem{rcx, 0x12});
         },
         {0x0f, 0xb7, 0x51, 0x12}},
        {"movabs r15, 0x123456789a",
         [](Assembler& a) { a.mov64(r15, std::uint64_t{0x123456789a}); },
         {0x49, 0xbf, 0x9a, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00}},
        {"mov [rdx+rsi], r8b",
         [](Assembler& a) {
             // The zero displacement is left out: mod 00 needs no byte for it with rdx as base.
             // With r13 as base, mod 00 means something else, so the [r13+0] entry carries an
             // explicit zero byte.
             a.mov8(Mem{rdx, 0, rsi, 1}, r8);
         },
         {0x44, 0x88, 0x04, 0x32}},
        {"mov qword [rsp], 0",
         [](Assembler& a) { a.mov64(Mem{rsp}, 0); },
         {0x48, 0xc7, 0x04, 0x24, 0x00, 0x00, 0x00, 0x00}},
        {"add qword [rsp], 5", [](Assembler& a) { a.alu64(Alu::Add, Mem{rsp}, 5); }, {0x48, 0x83, 0x04, 0x24, 0x05}},
        {"shr eax, 28", [](Assembler& a) { a.shift32(Shift::Shr, rax, 28); }, {0xc1, 0xe8, 0x1c}},
        {"bt ecx, eax", [](Assembler& a) { a.bt32(rcx, rax); }, {0x0f, 0xa3, 0xc1}},
        {"imul r10d, r10d, 3", [](Assembler& a) { a.imul32(r10, r10, 3); }, {0x45, 0x69, 0xd2, 0x03, 0x00, 0x00, 0x00}},
        {"mov eax, [r13+0]", [](Assembler& a) { a.mov32(rax, Mem{r13}); }, {0x41, 0x8b, 0x45, 0x00}},
        {"add r13, r14", [](Assembler& a) { a.alu64(Alu::Add, r13, r14); }, {0x4d, 0x01, 0xf5}},
        {"sub rsp, 8", [](Assembler& a) { a.alu64(Alu::Sub, rsp, 8); }, {0x48, 0x83, 0xec, 0x08}},
        {"test byte [rbx+0x55], 1",
         [](Assembler& a) {
             a.test8(Mem{rbx, 0x55}, 1);
         },
         {0xf6, 0x43, 0x55, 0x01}},
        {"and esi, 0xfffffffc", [](Assembler& a) { a.alu32(Alu::And, rsi, ~3u); }, {0x83, 0xe6, 0xfc}},
        {"mov dword [rbx+0x40], 0x0c000010",
         [](Assembler& a) {
             a.mov32(Mem{rbx, 0x40}, 0x0c000010u);
         },
         {0xc7, 0x43, 0x40, 0x10, 0x00, 0x00, 0x0c}},
        {"test esi, 3", [](Assembler& a) { a.test32(rsi, 3u); }, {0xf7, 0xc6, 0x03, 0x00, 0x00, 0x00}},
        {"cmp rax, [rbx+0x80]",
         [](Assembler& a) {
             // 0x80 is the smallest positive displacement that needs the 32-bit form; as a single
             // byte it would be sign-extended to -128.
             a.alu64(Alu::Cmp, rax, Mem{rbx, 0x80});
         },
         {0x48, 0x3b, 0x83, 0x80, 0x00, 0x00, 0x00}},
        {"not ecx", [](Assembler& a) { a.not32(rcx); }, {0xf7, 0xd1}},
        {"xor r11d, r11d", [](Assembler& a) { a.alu32(Alu::Xor, r11, r11); }, {0x45, 0x31, 0xdb}},
        {"add rax, [rsp]", [](Assembler& a) { a.alu64(Alu::Add, rax, Mem{rsp}); }, {0x48, 0x03, 0x04, 0x24}},
        {"shl r9d, cl", [](Assembler& a) { a.shift32(Shift::Shl, r9); }, {0x41, 0xd3, 0xe1}},
        {"sar eax, cl", [](Assembler& a) { a.shift32(Shift::Sar, rax); }, {0xd3, 0xf8}},
        {"shr rax, 32", [](Assembler& a) { a.shift64(Shift::Shr, rax, 32); }, {0x48, 0xc1, 0xe8, 0x20}},
        {"sar rdx, cl", [](Assembler& a) { a.shift64(Shift::Sar, rdx); }, {0x48, 0xd3, 0xfa}},
        {"imul r8d, r9d", [](Assembler& a) { a.imul32(r8, r9); }, {0x45, 0x0f, 0xaf, 0xc1}},
        {"imul rax, rdx", [](Assembler& a) { a.imul64(rax, rdx); }, {0x48, 0x0f, 0xaf, 0xc2}},
        {"movsx r8d, byte [rdx+rsi]",
         [](Assembler& a) {
             a.movsx8(r8, Mem{rdx, 0, rsi, 1});
         },
         {0x44, 0x0f, 0xbe, 0x04, 0x32}},
        {"movsx r8d, word [rdx+rsi]",
         [](Assembler& a) {
             a.movsx16(r8, Mem{rdx, 0, rsi, 1});
         },
         {0x44, 0x0f, 0xbf, 0x04, 0x32}},
        {"movsxd r8, r9d", [](Assembler& a) { a.movsxd64(r8, r9); }, {0x4d, 0x63, 0xc1}},
        {"mov [rdx+rsi], r8w",
         [](Assembler& a) {
             // The 0x66 operand-size prefix must precede REX, because the processor ignores a REX
             // that isn't directly before the opcode.
             a.mov16(Mem{rdx, 0, rsi, 1}, r8);
         },
         {0x66, 0x44, 0x89, 0x04, 0x32}},
    };
    for (const Encoding& e : table) {
        Assembler a;
        e.emit(a);
        a.finish();
        // EXPECT lets the loop go on after a mismatch, so one run names every form that differs.
        EXPECT_EQ(a.code(), e.bytes) << e.text;
    }
}

// Jumps take 32-bit displacements from the end of the jump, to labels bound
// before or after it.
TEST(X86Assembler, ResolvesJumpsBackAndForward) {
    Assembler a;
    const Label back = a.newLabel(), ahead = a.newLabel();
    a.bind(back);
    // `ahead` isn't bound yet, so its place is unknown when this is emitted. It ends up at 11, and
    // 11 less the jump's end at 6 gives 5.
    a.jcc(Cond::NZ, ahead);  // 6 bytes at 0
    // Target 0 less the jump's end at 11 is -11, or 0xfffffff5, stored as f5 ff ff ff.
    a.jmp(back);             // 5 bytes at 6
    a.bind(ahead);
    a.ret();
    // Both labels are bound by now, so each displacement can be known before the bytes are
    // compared.
    a.finish();
    const std::vector<std::uint8_t> want = {0x0f, 0x85, 0x05, 0x00, 0x00, 0x00, 0xe9, 0xf5, 0xff, 0xff, 0xff, 0xc3};
    EXPECT_EQ(a.code(), want);
}

}  // namespace
}  // namespace emu::x64
