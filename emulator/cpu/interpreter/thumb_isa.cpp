// The Thumb instruction set: one handler per 10-bit form (bits 15:6),
// named by the data sheet's instruction formats.  Cycle counts are those of
// the ARM instructions each one stands for.
#include <bit>
#include <utility>

#include "cpu/alu.h"
#include "cpu/conditions.h"
#include "cpu/interpreter/arm_interpreter.h"
#include "cpu/interpreter/instruction_tables.h"

namespace emu {

// Runs Thumb instructions on the core's registers and flags, with one static function per form and
// the form's fixed bits as template arguments. handler() maps bits 15:6 to a function at compile
// time, table() gathers the 1024 results into kThumbHandlers, and decodeThumb copies the pointers
// into blocks. While a handler runs, pc is already the address of the next instruction, and r15 is
// set only when the call came through withR15. Memory, branches, exceptions and cycles go through
// the ArmInterpreter passed in, whose aborted_ flag tells a load to leave its destination alone.
struct ThumbIsa {
    using u32 = std::uint32_t;

    // The three-bit field can name only r0 to r7. The result is a reference into the register
    // file, so two fields may alias: handlers read their sources before they write through it.
    static u32& reg(ArmInterpreter& c, u32 op, unsigned shift) { return c.exec_.cpu.r[(op >> shift) & 7]; }

    // Format 1: LSL, LSR, ASR Rd, Rs, #offset5.
    template <unsigned Type>
    static void shiftImmediate(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        // Starts as the current C because a shift of zero (LSL #0) has no bit to shift out and
        // leaves C as it was.
        bool carry = s.cpsr & kCpsrC;
        const u32 result = alu::shiftByImmediate<Type>(reg(c, op, 3), (op >> 6) & 31, carry);
        reg(c, op, 0) = result;
        s.cpsr = alu::withNzc(s.cpsr, result, carry);
    }

    // Format 2: ADD, SUB Rd, Rs, Rn or #offset3.
    template <bool Immediate, bool Subtract>
    static void addSubtract(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const u32 a = reg(c, op, 3);
        // Bits 8:6 hold either the register number or the value itself: 0x1c88 is ADD r0, r1, #2,
        // with 2 in that field.
        const u32 b = Immediate ? (op >> 6) & 7 : reg(c, op, 6);
        bool carry, overflow;
        // The third argument is the carry in. For a subtraction a set carry means no borrow, so
        // true gives plain a - b.
        const u32 result = Subtract ? alu::sub(a, b, true, carry, overflow) : alu::add(a, b, false, carry, overflow);
        reg(c, op, 0) = result;
        s.cpsr = alu::withNzcv(s.cpsr, result, carry, overflow);
    }

    // Format 3: MOV, CMP, ADD, SUB Rd, #offset8.
    template <unsigned Opcode>
    static void immediate(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        u32& rd = reg(c, op, 8);
        const u32 imm = op & 0xff;
        bool carry, overflow;
        if constexpr (Opcode == 0) {
            rd = imm;
            // MOV changes N and Z alone. It returns here because carry and overflow have not been
            // given values.
            s.cpsr = alu::withNz(s.cpsr, imm);
            return;
        }
        // CMP (1) and SUB (3) share the subtraction; CMP differs only in dropping the result
        // below.
        const u32 result =
            Opcode == 2 ? alu::add(rd, imm, false, carry, overflow) : alu::sub(rd, imm, true, carry, overflow);
        if constexpr (Opcode != 1) rd = result;
        s.cpsr = alu::withNzcv(s.cpsr, result, carry, overflow);
    }

    // Format 4: the ALU operations on low registers.
    template <unsigned Opcode>
    static void aluOperation(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        u32& rd = reg(c, op, 0);
        const u32 rs = reg(c, op, 3);
        // Both start from the CPSR, so operations that produce no carry, such as AND or MUL, write
        // back the C they found.
        bool carry = s.cpsr & kCpsrC, overflow = s.cpsr & kCpsrV;
        const bool carryIn = carry;
        u32 result;
        switch (Opcode) {
            case 0x0: result = rd & rs; break;
            case 0x1: result = rd ^ rs; break;
            // Only the low byte of Rs counts: 0x101 shifts by 1, and 0x100 shifts by 0, which
            // keeps both the value and C.
            case 0x2: result = alu::shiftByRegister<alu::kLsl>(rd, rs & 0xff, carry); break;
            case 0x3: result = alu::shiftByRegister<alu::kLsr>(rd, rs & 0xff, carry); break;
            case 0x4: result = alu::shiftByRegister<alu::kAsr>(rd, rs & 0xff, carry); break;
            case 0x5: result = alu::add(rd, rs, carryIn, carry, overflow); break;
            case 0x6: result = alu::sub(rd, rs, carryIn, carry, overflow); break;
            case 0x7: result = alu::shiftByRegister<alu::kRor>(rd, rs & 0xff, carry); break;
            case 0x8: result = rd & rs; break;
            // NEG is 0 - Rs, so C ends up set only for Rs = 0, the one case without a borrow.
            case 0x9: result = alu::sub(0, rs, true, carry, overflow); break;
            case 0xa: result = alu::sub(rd, rs, true, carry, overflow); break;
            case 0xb: result = alu::add(rd, rs, false, carry, overflow); break;
            case 0xc: result = rd | rs; break;
            case 0xd:
                // The multiplier is Rd's old value, and the time depends on it, so this has to
                // come before rd is written at the end.
                c.internal(alu::multiplyCycles(rd, true));
                result = rd * rs;
                break;
            case 0xe: result = rd & ~rs; break;
            default: result = ~rs; break;
        }
        // A shift by a register takes an internal cycle more than the same shift by an immediate.
        if constexpr ((Opcode >= 2 && Opcode <= 4) || Opcode == 7) c.internal(1);
        // Only additions and subtractions define V. The logical operations, the shifts and MUL go
        // through withNzc and leave it alone.
        constexpr bool arithmetic = Opcode == 5 || Opcode == 6 || (Opcode >= 9 && Opcode <= 11);
        if constexpr (arithmetic)
            s.cpsr = alu::withNzcv(s.cpsr, result, carry, overflow);
        else
            s.cpsr = alu::withNzc(s.cpsr, result, carry);
        // TST, CMP and CMN exist for their flags and write no register.
        if constexpr (Opcode != 8 && Opcode != 10 && Opcode != 11) rd = result;
    }

    // Format 5: ADD, CMP, MOV with a high register, and BX.
    template <unsigned Opcode, bool H1, bool H2>
    static void highRegister(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        // H1 and H2 are the fourth bits of the register numbers. In 0x4770 (BX LR) the source
        // field is 6 and H2 is set, which gives 14.
        const unsigned d = (op & 7) | (H1 ? 8 : 0), m = ((op >> 3) & 7) | (H2 ? 8 : 0);
        const u32 value = s.r[m];
        if constexpr (Opcode == 3) {
            if constexpr (H1) return c.undefined();  // BLX comes with ARMv5
            // Passed on with bit 0 intact, since for BX that bit chooses between Thumb and ARM.
            c.branchExchange(value);
            return;
        }
        if constexpr (Opcode == 1) {
            bool carry, overflow;
            const u32 result = alu::sub(s.r[d], value, true, carry, overflow);
            s.cpsr = alu::withNzcv(s.cpsr, result, carry, overflow);
            return;
        }
        const u32 result = Opcode == 0 ? s.r[d] + value : value;
        // A write of PC has to be a branch, not a register store. Bit 0 is dropped and, unlike BX,
        // the core stays in Thumb. ADD and MOV here leave the flags alone.
        if (d == 15)
            c.branch(result & ~1u);
        else
            s.r[d] = result;
    }

    // Format 6: LDR Rd, [PC, #word8].
    static void loadPcRelative(ArmInterpreter& c, u32 op) {
        // The base is r15 rounded down to a word. At 0x8002, r15 is 0x8006, so an offset field of
        // 1 reads 0x8004 + 4 = 0x8008.
        const u32 address = (c.exec_.cpu.r[15] & ~3u) + 4 * (op & 0xff);
        // The second argument of load and store says whether the access is sequential; a single
        // transfer never is.
        const u32 value = c.load<u32>(address, false);
        c.internal(1);
        if (!c.aborted_) reg(c, op, 8) = value;
    }

    // The loads and stores of formats 7 to 11 on an address.
    enum Access {
        // The stores must stay first, up to kStoreByte: transfer() tells stores from loads by
        // comparing with it.
        kStoreWord,
        kStoreHalf,
        kStoreByte,
        kLoadWord,
        kLoadHalf,
        kLoadByte,
        kLoadSignedByte,
        kLoadSignedHalf
    };

    // The address arrives by value, already worked out, so a load may overwrite its own base
    // register through rd.
    template <Access A>
    static void transfer(ArmInterpreter& c, u32& rd, u32 address) {
        if constexpr (A <= kStoreByte) {
            if constexpr (A == kStoreWord) c.store<u32>(address & ~3u, rd, false);
            if constexpr (A == kStoreHalf) c.store<std::uint16_t>(address & ~1u, static_cast<std::uint16_t>(rd), false);
            if constexpr (A == kStoreByte) c.store<std::uint8_t>(address, static_cast<std::uint8_t>(rd), false);
            // The data access breaks the run of sequential code fetches, so the next fetch is
            // charged as nonsequential. Loads charge an internal cycle instead.
            c.nonsequentialFetch();
            return;
        }
        u32 value;
        // A misaligned load reads the word the address lies in and rotates the addressed byte to
        // the bottom: with 0x44332211 at 0x1000, a load from 0x1001 gives 0x11443322.
        if constexpr (A == kLoadWord) value = alu::ror(c.load<u32>(address & ~3u, false), 8 * (address & 3));
        // The halfword is widened before it is rotated, so from an odd address 0x2211 becomes
        // 0x11000022, not 0x1122.
        if constexpr (A == kLoadHalf) value = alu::ror(c.load<std::uint16_t>(address & ~1u, false), 8 * (address & 1));
        if constexpr (A == kLoadByte) value = c.load<std::uint8_t>(address, false);
        if constexpr (A == kLoadSignedByte)
            value = static_cast<u32>(static_cast<std::int8_t>(c.load<std::uint8_t>(address, false)));
        // From an odd address the ARM7TDMI loads just the addressed byte, sign-extended, instead
        // of rotating a halfword.
        if constexpr (A == kLoadSignedHalf) {
            if (address & 1)
                value = static_cast<u32>(static_cast<std::int8_t>(c.load<std::uint8_t>(address, false)));
            else
                value = static_cast<u32>(static_cast<std::int16_t>(c.load<std::uint16_t>(address, false)));
        }
        c.internal(1);
        if (!c.aborted_) rd = value;
    }

    // Formats 7 and 8: [Rb, Ro].
    template <Access A>
    static void registerOffset(ArmInterpreter& c, u32 op) {
        transfer<A>(c, reg(c, op, 0), reg(c, op, 3) + reg(c, op, 6));
    }

    // Formats 9 and 10: [Rb, #offset5 scaled to the access].
    template <Access A, unsigned Scale>
    static void immediateOffset(ArmInterpreter& c, u32 op) {
        // Scale is the access size in bytes, so the offset reaches 31 for bytes, 62 for halfwords
        // and 124 for words.
        transfer<A>(c, reg(c, op, 0), reg(c, op, 3) + Scale * ((op >> 6) & 31));
    }

    // Format 11: [SP, #word8].
    template <Access A>
    static void stackRelative(ArmInterpreter& c, u32 op) {
        transfer<A>(c, reg(c, op, 8), c.exec_.cpu.r[13] + 4 * (op & 0xff));
    }

    // Format 12: ADD Rd, PC or SP, #word8.
    template <bool Sp>
    static void loadAddress(ArmInterpreter& c, u32 op) {
        // Only the PC form needs r15, which thumbReadsR15 provides for. Neither form touches the
        // flags.
        const u32 base = Sp ? c.exec_.cpu.r[13] : c.exec_.cpu.r[15] & ~3u;
        reg(c, op, 8) = base + 4 * (op & 0xff);
    }

    // Format 13: ADD SP, #±word7.
    template <bool Negative>
    static void adjustStack(ArmInterpreter& c, u32 op) {
        const u32 offset = 4 * (op & 0x7f);
        c.exec_.cpu.r[13] = Negative ? c.exec_.cpu.r[13] - offset : c.exec_.cpu.r[13] + offset;
    }

    // Formats 14 and 15: PUSH/POP and STMIA/LDMIA, ascending from the
    // lowest register.  `extra` is LR (push) or PC (pop) in the list.  The
    // words are those the address lies in, as for ARM's lists: the base's
    // bits 1:0 reach only the written-back base.
    template <bool L>
    static void multiple(ArmInterpreter& c, unsigned base, u32 list, u32 address, u32 writeback, int extra) {
        CpuState& s = c.exec_.cpu;
        bool first = true;
        address &= ~3u;
        if constexpr (L) {
            // Written back before any load, so a base that is also in the list ends with the
            // loaded value, and an abort still leaves the base updated.
            s.r[base] = writeback;
            // Each round takes the lowest set bit and clears it: list 0x05 loads r0 from address,
            // then r2 from address + 4.
            for (u32 rest = list; rest; rest &= rest - 1) {
                const unsigned i = static_cast<unsigned>(std::countr_zero(rest));
                const u32 value = c.load<u32>(address, !first);
                first = false;
                address += 4;
                // Registers loaded before the abort keep their new values; the aborted one and
                // those after it stay as they were.
                if (c.aborted_) break;
                s.r[i] = value;
            }
            u32 pc = 0;
            if (extra >= 0 && !c.aborted_) pc = c.load<u32>(address, !first);
            c.internal(1);
            if (c.aborted_) return;
            // Bit 0 is dropped, so a POP of PC stays in Thumb whatever the stacked value says.
            if (extra == 15) c.branch(pc & ~1u);
        } else {
            for (u32 rest = list; rest; rest &= rest - 1) {
                const unsigned i = static_cast<unsigned>(std::countr_zero(rest));
                c.store<u32>(address, s.r[i], !first);
                address += 4;
                // Write-back falls between the first and second stores, so a base in the list is
                // stored unchanged only if it is the lowest. With r1 = 0x100, STMIA r1!, {r1, r2}
                // stores 0x100 for r1, while STMIA r1!, {r0, r1} stores 0x108.
                if (first) s.r[base] = writeback;
                first = false;
            }
            if (extra >= 0) {
                // The stored PC is the instruction's address + 6: at 0x8000, r15 is 0x8004 and
                // 0x8006 is stored.
                c.store<u32>(address, extra == 15 ? s.r[15] + 2 : s.r[extra], !first);
                // Still true only when the list held no low register, as in PUSH {LR}; the loop
                // has then written nothing back.
                if (first) s.r[base] = writeback;
            }
            c.nonsequentialFetch();
        }
    }

    // Format 14: PUSH {Rlist, LR} and POP {Rlist, PC}.  An empty list moves
    // PC alone and SP by 64 bytes, as the ARM7TDMI does.
    template <bool Pop, bool R>
    static void pushPop(ArmInterpreter& c, u32 op) {
        const u32 list = op & 0xff;
        // -1 stands for no extra register.
        int extra = R ? (Pop ? 15 : 14) : -1;
        u32 bytes = 4 * static_cast<u32>(alu::bitCount(list) + R);
        if (list == 0 && !R) {
            extra = 15;
            bytes = 64;
        }
        const u32 sp = c.exec_.cpu.r[13];
        // Both directions walk upwards, so a push starts at the new SP. From SP 0x1000, PUSH {r0,
        // r1, LR} takes 12 bytes: r0 goes to 0xff4, r1 to 0xff8, LR to 0xffc, and SP becomes
        // 0xff4.
        if constexpr (Pop)
            multiple<true>(c, 13, list, sp, sp + bytes, extra);
        else
            multiple<false>(c, 13, list, sp - bytes, sp - bytes, extra);
    }

    // Format 15: STMIA and LDMIA Rb!, {Rlist}.  A loaded base keeps the
    // loaded value; an empty list moves PC and the base by 64 bytes.
    template <bool L>
    static void multipleTransfer(ArmInterpreter& c, u32 op) {
        const unsigned base = (op >> 8) & 7;
        const u32 list = op & 0xff;
        const u32 address = c.exec_.cpu.r[base];
        if (list == 0) return multiple<L>(c, base, 0, address, address + 64, 15);
        multiple<L>(c, base, list, address, address + 4 * static_cast<u32>(alu::bitCount(list)), -1);
    }

    // A branch back to where a busy-wait loop may begin.
    static void branchTo(ArmInterpreter& c, u32 target) {
        // Taken before branch() changes pc. The difference below is unsigned, so a forward target
        // wraps to a huge value and fails the test: from 0x8010, a target of 0x8008 gives 8 but
        // 0x8018 gives 0xfffffff8.
        const u32 at = c.exec_.cpu.pc - 2;
        c.branch(target);
        if (c.exec_.runObserver && at - target <= LoopObserver::kMaxLoopBytes) c.loopBranchedBack(target, at);
    }

    // Format 16: B<cond> with a signed 8-bit halfword offset.
    template <unsigned Cond>
    static void conditionalBranch(ArmInterpreter& c, u32 op) {
        if (!conditionHolds(Cond, c.exec_.cpu.cpsr)) return;
        // Shifting up by 24 and arithmetically down by 23 sign-extends the offset and doubles it.
        // For 0xd0fe at 0x8000 that is -4, and 0x8002 + 2 - 4 branches to itself. Using pc + 2
        // spares these branches from needing r15.
        branchTo(c, c.exec_.cpu.pc + 2 + static_cast<u32>(static_cast<std::int32_t>(op << 24) >> 23));
    }

    // pc, already past the SWI, is the address handed over to return to. The instruction's low
    // byte is not looked at here.
    static void softwareInterrupt(ArmInterpreter& c, u32) { c.enter(Exception::Swi, c.exec_.cpu.pc, kVectorSwi); }

    // Format 18: B with a signed 11-bit halfword offset.
    static void branch(ArmInterpreter& c, u32 op) {
        branchTo(c, c.exec_.cpu.pc + 2 + static_cast<u32>(static_cast<std::int32_t>(op << 21) >> 20));
    }

    // Format 19: BL in two halves, the first putting the high part of the
    // offset in LR.
    template <bool Low>
    static void branchLink(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        if constexpr (!Low) {
            // Sign-extends the 11 bits and scales them by 4096. The halves are separate
            // instructions that share nothing but LR.
            s.r[14] = s.pc + 2 + static_cast<u32>(static_cast<std::int32_t>(op << 21) >> 9);
        } else {
            // LR must be read before it is replaced by the return address, whose bit 0 makes a
            // later BX return to Thumb. A BL at 0x8000 with halves 1 and 0x10 puts 0x9004 in LR,
            // then branches to 0x9024 with LR = 0x8005.
            const u32 target = s.r[14] + 2 * (op & 0x7ff);
            s.r[14] = s.pc | 1;
            c.branch(target & ~1u);
        }
    }

    static void undefined(ArmInterpreter& c, u32) { c.undefined(); }

    // Bits 15:6 of the instruction are Key.
    template <u32 Key>
    static constexpr InstructionHandler handler() {
        // Bit n of Key is bit n + 6 of the instruction, so b11 is Key's bit 5. For 0xb500, Key is
        // 0x2d4: top4 is 1011, b10 and b8 are set, and the result is pushPop<false, true>.
        constexpr u32 top5 = Key >> 5, top4 = Key >> 6, top6 = Key >> 4;
        constexpr bool b11 = (Key >> 5) & 1, b10 = (Key >> 4) & 1, b9 = (Key >> 3) & 1, b8 = (Key >> 2) & 1;
        if constexpr ((Key >> 7) == 0) {
            constexpr unsigned opcode = (Key >> 5) & 3;
            // The value 3 is no shift: it marks format 2, whose bits 10 and 9 select immediate and
            // subtract.
            if constexpr (opcode != 3) return &shiftImmediate<opcode>;
            return &addSubtract<b10, b9>;
        } else if constexpr ((Key >> 7) == 1) {
            return &immediate<(Key >> 5) & 3>;
        } else if constexpr (top6 == 0b010000) {
            return &aluOperation<Key & 15>;
        } else if constexpr (top6 == 0b010001) {
            return &highRegister<(Key >> 2) & 3, ((Key >> 1) & 1) != 0, (Key & 1) != 0>;
        } else if constexpr (top5 == 0b01001) {
            return &loadPcRelative;
        } else if constexpr (top4 == 0b0101) {
            constexpr unsigned form = (Key >> 3) & 7;  // bits 11:9
            // Ordered by the encoding of bits 11:9, not by the enum: 0x5600 has form 3, a signed
            // byte load.
            constexpr Access accesses[8] = {kStoreWord, kStoreHalf, kStoreByte, kLoadSignedByte,
                                            kLoadWord,  kLoadHalf,  kLoadByte,  kLoadSignedHalf};
            return &registerOffset<accesses[form]>;
        } else if constexpr ((Key >> 7) == 0b011) {
            constexpr bool byte = (Key >> 6) & 1;
            if constexpr (byte) return &immediateOffset < b11 ? kLoadByte : kStoreByte, 1 > ;
            return &immediateOffset < b11 ? kLoadWord : kStoreWord, 4 > ;
        } else if constexpr (top4 == 0b1000) {
            return &immediateOffset < b11 ? kLoadHalf : kStoreHalf, 2 > ;
        } else if constexpr (top4 == 0b1001) {
            return &stackRelative < b11 ? kLoadWord : kStoreWord > ;
        } else if constexpr (top4 == 0b1010) {
            return &loadAddress<b11>;
        } else if constexpr ((Key >> 2) == 0b10110000) {
            return &adjustStack<((Key >> 1) & 1) != 0>;
        } else if constexpr (top4 == 0b1011 && b10 && !b9) {
            return &pushPop<b11, b8>;
        } else if constexpr (top4 == 0b1100) {
            return &multipleTransfer<b11>;
        } else if constexpr (top4 == 0b1101) {
            // The last two conditions are not branches: 14 is undefined and 15 is SWI.
            constexpr unsigned cond = (Key >> 2) & 15;
            if constexpr (cond == 15) return &softwareInterrupt;
            if constexpr (cond == 14) return &undefined;
            return &conditionalBranch<cond>;
        } else if constexpr (top5 == 0b11100) {
            return &branch;
        } else if constexpr (top5 == 0b11110 || top5 == 0b11111) {
            return &branchLink<top5 == 0b11111>;
        } else {
            // Catches what the tests above leave over, such as 11101 in the top five bits and the
            // unassigned forms of 1011.
            return &undefined;
        }
    }

    template <std::size_t... Keys>
    static constexpr std::array<InstructionHandler, 1024> table(std::index_sequence<Keys...>) {
        // Element i is handler<i>, which is what makes indexing by op >> 6 correct.
        return {handler<Keys>()...};
    }

    // decodeThumb stores this in place of the real handler when thumbReadsR15 holds. As pc is the
    // next instruction's address, pc + 2 is the current one's + 4. An instruction that reads r15
    // without coming through here would see a stale value.
    static void withR15(ArmInterpreter& c, u32 op) {
        c.exec_.cpu.r[15] = c.exec_.cpu.pc + 2;
        kThumbHandlers[op >> 6](c, op);
    }
};

// The extern declaration in the header gives this constant external linkage; constexpr alone would
// keep it local to this source.
constexpr std::array<InstructionHandler, 1024> kThumbHandlers = ThumbIsa::table(std::make_index_sequence<1024>());
const InstructionHandler kThumbHandlerWithR15 = &ThumbIsa::withR15;

}  // namespace emu
