// The fields of an ARM instruction word, named once for every reader of
// instructions: the interpreter's handlers, the translator and the loop
// recognisers (ARM DDI 0029E, the ARM7TDMI data sheet, section 4).
//
// Each form is a view of the word with its fields as the data sheet names
// them; the forms share the fields they share:
//
//   31  28 27 25 24  21 20 19  16 15  12 11      7 6  5 4 3   0
//   [cond ][000 ][opcode][S][ Rn ][ Rd ][ amount  ][type][0][ Rm ]  data processing,
//   [cond ][001 ][opcode][S][ Rn ][ Rd ][rot][    imm8         ]    register or immediate
//   [cond ][01I ][P U B W L][ Rn ][ Rd ][ offset12 or shifted Rm ]  LDR, STR (B)
//   [cond ][000 ][P U I W L][ Rn ][ Rd ][ hi ][1 S H 1][ lo / Rm ]  LDRH, STRH, LDRSB, LDRSH
//   [cond ][100 ][P U S W L][ Rn ][      register list           ]  LDM, STM
//   [cond ][101 ][L][          signed word offset (24)           ]  B, BL
//   [cond ][000 ][0 0 A S][ Rd ][ Rn ][ Rs ][1 0 0 1][ Rm ]       MUL, MLA
//   [cond ][000 ][1 U A S][RdHi][RdLo][ Rs ][1 0 0 1][ Rm ]       UMULL ... SMLAL
//
// A shift by a register puts Rs in bits 11:8 and sets bit 4.
#pragma once

#include <cstdint>

#include "cpu/alu.h"

namespace emu::arm {

using u32 = std::uint32_t;

constexpr unsigned kPc = 15;
constexpr unsigned kSp = 13;

// Conditions, bits 31:28.
constexpr unsigned kNotEqual = 0x1;
constexpr unsigned kAlways = 0xe;
constexpr unsigned kNever = 0xf;

// The instruction classes of bits 27:25.
enum Group : unsigned {
    kDataProcessingRegister,  // and multiplies, swaps, halfword transfers, status transfers, BX
    kDataProcessingImmediate,
    kTransferImmediate,
    kTransferRegister,
    kBlockTransfer,
    kBranch,
    kCoprocessorTransfer,
    kCoprocessorOrSwi,
};

// The data-processing operations, bits 24:21.
enum class Opcode : unsigned { And, Eor, Sub, Rsb, Add, Adc, Sbc, Rsc, Tst, Teq, Cmp, Cmn, Orr, Mov, Bic, Mvn };

// TST, TEQ, CMP and CMN: flags only, no destination.  Without S their
// encodings are the status transfers and BX.
constexpr bool isTest(Opcode o) { return o >= Opcode::Tst && o <= Opcode::Cmn; }
// The operations whose C comes from the shifter, not the adder.
constexpr bool isLogical(Opcode o) {
    return o <= Opcode::Eor || o == Opcode::Tst || o == Opcode::Teq || o >= Opcode::Orr;
}
// ADC, SBC and RSC: the adder takes C in.
constexpr bool usesCarry(Opcode o) { return o >= Opcode::Adc && o <= Opcode::Rsc; }
// MOV and MVN have no first operand (Rn is ignored).
constexpr bool readsRn(Opcode o) { return o != Opcode::Mov && o != Opcode::Mvn; }

// The fields every form has in the same place.
struct Instruction {
    u32 word;

    constexpr bool bit(unsigned n) const { return (word >> n) & 1; }
    constexpr unsigned condition() const { return word >> 28; }
    constexpr unsigned group() const { return (word >> 25) & 7; }
    constexpr unsigned rn() const { return (word >> 16) & 15; }  // bits 19:16
    constexpr unsigned rd() const { return (word >> 12) & 15; }  // bits 15:12
    constexpr unsigned rs() const { return (word >> 8) & 15; }   // bits 11:8
    constexpr unsigned rm() const { return word & 15; }          // bits 3:0

    // A register operand (Rm) shifted by an immediate or by Rs.
    constexpr unsigned shiftType() const { return (word >> 5) & 3; }     // alu::Shift
    constexpr unsigned shiftAmount() const { return (word >> 7) & 31; }  // bits 11:7
    constexpr bool shiftByRegister() const { return bit(4); }
    // Whether an immediate shift is a plain one: RRX and the shifts by 32
    // (an amount of 0 but for LSL) are not.
    constexpr bool plainShift() const { return shiftAmount() != 0 || shiftType() == alu::kLsl; }
};

struct DataProcessing : Instruction {
    constexpr Opcode opcode() const { return static_cast<Opcode>((word >> 21) & 15); }
    constexpr bool setsFlags() const { return bit(20); }  // S
    constexpr bool immediate() const { return bit(25); }  // I
    // Bits 7:0 rotated right by twice bits 11:8; the rotation sets the
    // shifter's carry (bit 31 of the result) when it is not 0.
    constexpr u32 rotatedImmediate() const { return alu::rotatedImmediate(word); }
    constexpr bool immediateRotates() const { return (word & 0xf00) != 0; }
};

// MRS and MSR: bit 22 chooses the SPSR; MSR writes the PSR's bytes whose
// field bits (19:16) are set, from a register or a rotated immediate.
struct StatusTransfer : DataProcessing {
    constexpr bool spsr() const { return bit(22); }
    constexpr bool controlField() const { return bit(16); }    // bits 7:0
    constexpr bool extensionField() const { return bit(17); }  // bits 15:8
    constexpr bool statusField() const { return bit(18); }     // bits 23:16
    constexpr bool flagsField() const { return bit(19); }      // bits 31:24
};

// MUL and MLA name bits 19:16 Rd and bits 15:12 Rn (the addend); the long
// multiplies put the result's high word in 19:16, its low word in 15:12.
struct Multiply : Instruction {
    constexpr unsigned destination() const { return rn(); }
    constexpr unsigned addend() const { return rd(); }
    constexpr unsigned destinationHigh() const { return rn(); }
    constexpr unsigned destinationLow() const { return rd(); }
};

// The fields LDR, STR, the halfword transfers and LDM, STM share.
struct Transfer : Instruction {
    constexpr bool load() const { return bit(20); }        // L
    constexpr bool preIndexed() const { return bit(24); }  // P
    constexpr bool up() const { return bit(23); }          // U
    constexpr bool writeBack() const { return bit(21); }   // W
    // An offset's magnitude with the sign of U.
    constexpr std::int32_t signedOffset(u32 magnitude) const {
        return up() ? static_cast<std::int32_t>(magnitude) : -static_cast<std::int32_t>(magnitude);
    }
};

struct SingleTransfer : Transfer {
    constexpr bool registerOffset() const { return bit(25); }  // I: Rm shifted by an immediate
    constexpr bool byte() const { return bit(22); }            // B
    constexpr u32 offset12() const { return word & 0xfff; }
    constexpr std::int32_t signedOffset12() const { return signedOffset(offset12()); }
};

struct HalfwordTransfer : Transfer {
    constexpr bool immediateOffset() const { return bit(22); }
    constexpr u32 offset8() const { return ((word >> 4) & 0xf0) | (word & 0xf); }  // bits 11:8 and 3:0
    constexpr unsigned sh() const { return (word >> 5) & 3; }                      // 1 LDRH/STRH, 2 LDRSB, 3 LDRSH
};

struct BlockTransfer : Transfer {
    constexpr bool userBank() const { return bit(22); }  // S: the user bank, or CPSR <- SPSR with PC
    constexpr u32 list() const { return word & 0xffff; }
};

struct Branch : Instruction {
    constexpr bool link() const { return bit(24); }
    // The offset in bytes: the 24-bit word offset, sign-extended.
    constexpr std::int32_t offset() const { return static_cast<std::int32_t>(word << 8) >> 6; }
    // Where the branch at `address` goes (PC reads 8 ahead).
    constexpr u32 target(u32 address) const { return address + 8 + static_cast<u32>(offset()); }
};

constexpr bool isBranch(u32 word) { return Instruction{word}.group() == kBranch; }

}  // namespace emu::arm
