// The ARM instruction set: one handler per 12-bit form (bits 27:20 and
// 7:4), the fields of the form fixed at compile time.  Cycle counts follow
// the ARM7TDMI data sheet; the S cycle of every instruction's fetch is
// charged by the core before the handler runs.
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "cpu/alu.h"
#include "cpu/arm_instruction.h"
#include "cpu/conditions.h"
#include "cpu/interpreter/arm_interpreter.h"
#include "cpu/interpreter/instruction_tables.h"

namespace emu {

struct ArmIsa {
    using u32 = std::uint32_t;

    // The bits a PSR holds: the flags and the control byte.
    static constexpr u32 kPsrBits = 0xf00000ff;

    // The immediate and the shifter's carry it gives: bit 31 where rotated.
    static u32 rotatedImmediate(arm::DataProcessing i, bool& carry) {
        const u32 value = i.rotatedImmediate();
        if (i.immediateRotates()) carry = value >> 31;
        return value;
    }

    // User-bank registers, as LDM and STM with the S bit reach them.
    static u32& userReg(ArmInterpreter& c, unsigned i) {
        CpuState& s = c.exec_.cpu;
        const Bank bank = bankOf(s.cpsr);
        if (i >= 8 && i <= 12 && bank == kBankFiq) return s.userHigh[i - 8];
        if (i >= 13 && i <= 14 && bank != kBankUser) return s.r13r14[kBankUser][i - 13];
        return s.r[i];
    }

    template <bool Immediate, arm::Opcode Opcode, bool S, unsigned ShiftType, bool RegisterShift>
    static void dataProcessing(ArmInterpreter& c, u32 op) {
        using enum arm::Opcode;
        CpuState& s = c.exec_.cpu;
        const arm::DataProcessing i{op};
        bool carry = s.cpsr & kCpsrC;
        u32 operand;
        u32 rn = s.r[i.rn()];
        if constexpr (Immediate) {
            operand = rotatedImmediate(i, carry);
        } else if constexpr (RegisterShift) {
            // The extra cycle moves PC on: it reads 12 ahead.
            const u32 rm = i.rm() == arm::kPc ? s.r[15] + 4 : s.r[i.rm()];
            if (i.rn() == arm::kPc) rn += 4;
            operand = alu::shiftByRegister<ShiftType>(rm, s.r[i.rs()] & 0xff, carry);
            c.internal(1);
        } else {
            operand = alu::shiftByImmediate<ShiftType>(s.r[i.rm()], i.shiftAmount(), carry);
        }
        bool overflow = s.cpsr & kCpsrV;
        const bool carryIn = s.cpsr & kCpsrC;
        u32 result;
        switch (Opcode) {
            case And:
            case Tst: result = rn & operand; break;
            case Eor:
            case Teq: result = rn ^ operand; break;
            case Sub:
            case Cmp: result = alu::sub(rn, operand, true, carry, overflow); break;
            case Rsb: result = alu::sub(operand, rn, true, carry, overflow); break;
            case Add:
            case Cmn: result = alu::add(rn, operand, false, carry, overflow); break;
            case Adc: result = alu::add(rn, operand, carryIn, carry, overflow); break;
            case Sbc: result = alu::sub(rn, operand, carryIn, carry, overflow); break;
            case Rsc: result = alu::sub(operand, rn, carryIn, carry, overflow); break;
            case Orr: result = rn | operand; break;
            case Mov: result = operand; break;
            case Bic: result = rn & ~operand; break;
            case Mvn: result = ~operand; break;
        }
        constexpr bool test = arm::isTest(Opcode);
        const unsigned rd = i.rd();
        if constexpr (S) {
            if (rd == 15) {
                // The old P forms (TEQP, ...) of a test into R15 copy the
                // SPSR into the CPSR and write no result: PC goes on.
                c.returnFromException();
                if constexpr (!test) c.branch(result & (c.thumb() ? ~1u : ~3u));
                return;
            }
            s.cpsr = arm::isLogical(Opcode) ? alu::withNzc(s.cpsr, result, carry)
                                            : alu::withNzcv(s.cpsr, result, carry, overflow);
        }
        if constexpr (!test) {
            if (rd == 15)
                c.branch(result & ~3u);
            else
                s.r[rd] = result;
        }
    }

    template <bool Accumulate, bool S>
    static void multiply(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const arm::Multiply i{op};
        const u32 rs = s.r[i.rs()];
        u32 result = s.r[i.rm()] * rs;
        if constexpr (Accumulate) result += s.r[i.addend()];
        c.internal(alu::multiplyCycles(rs, true) + Accumulate);
        s.r[i.destination()] = result;
        if constexpr (S) s.cpsr = alu::withNz(s.cpsr, result);
    }

    template <bool Signed, bool Accumulate, bool S>
    static void multiplyLong(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const arm::Multiply i{op};
        const u32 rs = s.r[i.rs()], rm = s.r[i.rm()];
        const unsigned hi = i.destinationHigh(), lo = i.destinationLow();
        std::uint64_t result;
        if constexpr (Signed)
            result = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(rm)} *
                                                std::int64_t{static_cast<std::int32_t>(rs)});
        else
            result = std::uint64_t{rm} * rs;
        if constexpr (Accumulate) result += (std::uint64_t{s.r[hi]} << 32) | s.r[lo];
        c.internal(alu::multiplyCycles(rs, Signed) + 1 + Accumulate);
        s.r[lo] = static_cast<u32>(result);
        s.r[hi] = static_cast<u32>(result >> 32);
        if constexpr (S) {
            s.cpsr &= ~(kCpsrN | kCpsrZ);
            if (result >> 63) s.cpsr |= kCpsrN;
            if (result == 0) s.cpsr |= kCpsrZ;
        }
    }

    template <bool Byte>
    static void swap(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const arm::Instruction i{op};
        const u32 address = s.r[i.rn()];
        const u32 source = s.r[i.rm()];
        u32 value;
        if constexpr (Byte) {
            value = c.load<std::uint8_t>(address, false);
            if (c.aborted_) return;
            c.store<std::uint8_t>(address, static_cast<std::uint8_t>(source), false);
        } else {
            value = alu::ror(c.load<u32>(address & ~3u, false), 8 * (address & 3));
            if (c.aborted_) return;
            c.store<u32>(address & ~3u, source, false);
        }
        c.internal(1);
        if (c.aborted_) return;
        const unsigned rd = i.rd();
        if (rd == 15)
            c.branch(value & ~3u);
        else
            s.r[rd] = value;
    }

    // LDRH, STRH, LDRSB and LDRSH.
    template <bool P, bool U, bool Immediate, bool W, bool L, unsigned Sh>
    static void halfwordTransfer(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const arm::HalfwordTransfer i{op};
        const unsigned rn = i.rn(), rd = i.rd();
        const u32 offset = Immediate ? i.offset8() : s.r[i.rm()];
        const u32 base = s.r[rn];
        const u32 moved = U ? base + offset : base - offset;
        const u32 address = P ? moved : base;
        if constexpr (L) {
            u32 value;
            if constexpr (Sh == 1) {
                value = alu::ror(c.load<std::uint16_t>(address & ~1u, false), 8 * (address & 1));
            } else if constexpr (Sh == 2) {
                value = static_cast<u32>(static_cast<std::int8_t>(c.load<std::uint8_t>(address, false)));
            } else if (address & 1) {
                value = static_cast<u32>(static_cast<std::int8_t>(c.load<std::uint8_t>(address, false)));
            } else {
                value = static_cast<u32>(static_cast<std::int16_t>(c.load<std::uint16_t>(address, false)));
            }
            c.internal(1);
            if ((!P || W) && rn != 15) s.r[rn] = moved;
            if (c.aborted_) return;
            if (rd == 15)
                c.branch(value & ~3u);
            else
                s.r[rd] = value;
        } else {
            const u32 value = rd == 15 ? s.r[15] + 4 : s.r[rd];
            c.store<std::uint16_t>(address & ~1u, static_cast<std::uint16_t>(value), false);
            c.nonsequentialFetch();
            if ((!P || W) && rn != 15) s.r[rn] = moved;
        }
    }

    // How a single transfer reaches memory: host memory at once, with no
    // call on the way (so no register needs saving), the bus straight for
    // an address on a page of I/O registers, or load() and store() for the
    // rest (a fault, a watched store, a page I/O windows share with
    // nothing).  The host form hands what it cannot do to the others, from
    // the instruction's start.
    enum class Via { Host, Io, Anywhere };

    // A single transfer's address and its base moved by the offset.
    struct Addressing {
        u32 address, moved;
    };
    template <bool RegisterOffset, bool P, bool U, unsigned ShiftType>
    [[gnu::always_inline]] static Addressing singleAddressing(const CpuState& s, arm::SingleTransfer i) {
        u32 offset = i.offset12();
        if constexpr (RegisterOffset) {
            bool carry = s.cpsr & kCpsrC;
            offset = alu::shiftByImmediate<ShiftType>(s.r[i.rm()], i.shiftAmount(), carry);
        }
        const u32 base = s.r[i.rn()];
        const u32 moved = U ? base + offset : base - offset;
        return {P ? moved : base, moved};
    }

    // LDR and LDRB (and the T forms, the same without an MMU).
    template <bool RegisterOffset, bool P, bool U, bool Byte, bool W, unsigned ShiftType, Via Path = Via::Host>
    [[gnu::noinline]] static void singleLoad(ArmInterpreter& c, u32 op) {
        using T = std::conditional_t<Byte, std::uint8_t, u32>;
        CpuState& s = c.exec_.cpu;
        const arm::SingleTransfer i{op};
        const auto [address, moved] = singleAddressing<RegisterOffset, P, U, ShiftType>(s, i);
        const u32 at = Byte ? address : address & ~3u;
        T raw;
        if constexpr (Path == Via::Host) {
            const std::uint8_t* host = c.hostForLoad(at);
            if (!host) [[unlikely]] {
                if (c.onIoPage(at)) return singleLoad<RegisterOffset, P, U, Byte, W, ShiftType, Via::Io>(c, op);
                return singleLoad<RegisterOffset, P, U, Byte, W, ShiftType, Via::Anywhere>(c, op);
            }
            std::memcpy(&raw, host, sizeof raw);
            c.exec_.cycles += c.exec_.costs.access(at, Byte ? 0 : 2, false) + c.exec_.costs.internal();
        } else {
            raw = Path == Via::Io ? static_cast<T>(c.ioRead(at, sizeof(T))) : c.load<T>(at, false);
            c.internal(1);
        }
        const u32 value = Byte ? raw : alu::ror(raw, 8 * (address & 3));
        if ((!P || W) && i.rn() != 15) s.r[i.rn()] = moved;
        if (Path == Via::Anywhere && c.aborted_) return;
        if (i.rd() == 15)
            c.branch(value & ~3u);
        else
            s.r[i.rd()] = value;
    }

    // STR and STRB (and the T forms).
    template <bool RegisterOffset, bool P, bool U, bool Byte, bool W, unsigned ShiftType, Via Path = Via::Host>
    [[gnu::noinline]] static void singleStore(ArmInterpreter& c, u32 op) {
        using T = std::conditional_t<Byte, std::uint8_t, u32>;
        CpuState& s = c.exec_.cpu;
        const arm::SingleTransfer i{op};
        const auto [address, moved] = singleAddressing<RegisterOffset, P, U, ShiftType>(s, i);
        const u32 at = Byte ? address : address & ~3u;
        const T value = static_cast<T>(i.rd() == 15 ? s.r[15] + 4 : s.r[i.rd()]);
        if constexpr (Path == Via::Host) {
            std::uint8_t* host = c.hostForStore(at);
            if (!host) [[unlikely]] {
                if (c.onIoPage(at)) return singleStore<RegisterOffset, P, U, Byte, W, ShiftType, Via::Io>(c, op);
                return singleStore<RegisterOffset, P, U, Byte, W, ShiftType, Via::Anywhere>(c, op);
            }
            // Worked out before the host store, which may alias them for
            // all the compiler knows.
            const unsigned cycles = c.exec_.costs.access(at, Byte ? 0 : 2, false) + c.exec_.fetchPenalty;
            std::memcpy(host, &value, sizeof value);
            c.exec_.cycles += cycles;
        } else {
            if constexpr (Path == Via::Io)
                c.ioWrite(at, value, sizeof(T));
            else
                c.store<T>(at, value, false);
            c.nonsequentialFetch();
        }
        if ((!P || W) && i.rn() != 15) s.r[i.rn()] = moved;
    }

    // LDM and STM: what moves and where.  An empty list moves PC alone and
    // the base by 64 bytes, as the ARM7TDMI does.
    struct ListSpan {
        u32 list, bytes, base, final, address;
    };
    template <bool P, bool U>
    [[gnu::always_inline]] static ListSpan listSpan(const CpuState& s, arm::BlockTransfer w) {
        ListSpan span{w.list(), 4 * static_cast<u32>(alu::bitCount(w.list())), s.r[w.rn()], 0, 0};
        if (span.list == 0) {
            span.list = 1u << 15;
            span.bytes = 64;
        }
        span.final = U ? span.base + span.bytes : span.base - span.bytes;
        span.address = U ? (P ? span.base + 4 : span.base) : (P ? span.base - span.bytes : span.base - span.bytes + 4);
        return span;
    }

    // OnHost, a list within one page of host memory moves without a lookup
    // or a call per register, its cycles charged at once; other lists (an
    // empty one, across pages, the bus, a watched store) are handed from
    // the start to the form that goes through load() and store() per
    // register.
    // Loads the list's registers from host memory at `start` (or through
    // load(), up to a fault); returns the value loaded for PC.
    template <bool OnHost>
    [[gnu::always_inline]] static u32 loadRegisters(ArmInterpreter& c, ListSpan& span, const std::uint8_t* host,
                                                    u32 start, bool userBank) {
        u32 pc = 0;
        bool first = true;
        for (u32 rest = span.list; rest; rest &= rest - 1) {
            const unsigned r = static_cast<unsigned>(std::countr_zero(rest));
            u32 value;
            if constexpr (OnHost) {
                std::memcpy(&value, host + ((span.address & ~3u) - start), 4);
            } else {
                value = c.load<u32>(span.address & ~3u, !first);
                if (c.aborted_) break;
            }
            first = false;
            span.address += 4;
            if (r == 15)
                pc = value;
            else
                (userBank ? userReg(c, r) : c.exec_.cpu.r[r]) = value;
        }
        return pc;
    }

    template <bool P, bool U, bool S, bool W, bool OnHost = true>
    [[gnu::noinline]] static void loadMultiple(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const arm::BlockTransfer w{op};
        ListSpan span = listSpan<P, U>(s, w);
        const bool userBank = S && !(span.list & (1u << 15));
        const u32 start = span.address & ~3u;
        const std::uint8_t* host = nullptr;
        unsigned cycles = 0;  // of the accesses, on the host
        if constexpr (OnHost) {
            host = c.hostForLoad(start, span.bytes);
            if (!host || w.list() == 0) [[unlikely]]
                return loadMultiple<P, U, S, W, false>(c, op);
            cycles =
                c.exec_.costs.access(start, 2, false) + (span.bytes / 4 - 1) * c.exec_.costs.access(start, 2, true);
        }
        if (W) s.r[w.rn()] = span.final;
        const u32 pc = loadRegisters<OnHost>(c, span, host, start, userBank);
        c.exec_.cycles += cycles + c.exec_.costs.internal();
        if (!OnHost && c.aborted_) {
            if ((op >> w.rn()) & 1) s.r[w.rn()] = span.base;
            return;
        }
        if (span.list & (1u << 15)) {
            if (S) c.returnFromException();
            c.branch(pc & (c.thumb() ? ~1u : ~3u));
        }
    }

    template <bool P, bool U, bool S, bool W, bool OnHost = true>
    [[gnu::noinline]] static void storeMultiple(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const arm::BlockTransfer w{op};
        ListSpan span = listSpan<P, U>(s, w);
        const u32 start = span.address & ~3u;
        std::uint8_t* host = nullptr;
        unsigned cycles = c.exec_.fetchPenalty;  // and the accesses', on the host
        if constexpr (OnHost) {
            host = c.hostForStore(start, span.bytes);
            if (!host || w.list() == 0) [[unlikely]]
                return storeMultiple<P, U, S, W, false>(c, op);
            cycles +=
                c.exec_.costs.access(start, 2, false) + (span.bytes / 4 - 1) * c.exec_.costs.access(start, 2, true);
        }
        bool first = true;
        for (u32 rest = span.list; rest; rest &= rest - 1) {
            const unsigned r = static_cast<unsigned>(std::countr_zero(rest));
            const u32 value = r == 15 ? s.r[15] + 4 : S ? userReg(c, r) : s.r[r];
            if constexpr (OnHost)
                std::memcpy(host + ((span.address & ~3u) - start), &value, 4);
            else
                c.store<u32>(span.address & ~3u, value, !first);
            span.address += 4;
            // The base is written back after the first transfer: a base
            // stored later in the list is stored updated.
            if (first && W) s.r[w.rn()] = span.final;
            first = false;
        }
        c.exec_.cycles += cycles;
    }

    template <bool Link>
    static void branch(ArmInterpreter& c, u32 op) {
        CpuState& s = c.exec_.cpu;
        const u32 at = s.pc - 4;
        if constexpr (Link) s.r[14] = s.pc;
        c.branch(arm::Branch{op}.target(at));
        // The loops that can be fast-forwarded end with a branch back.
        if constexpr (!Link) {
            if (c.exec_.runObserver && at - s.pc <= LoopObserver::kMaxLoopBytes)
                c.exec_.runObserver->branchedBack(s.pc, at);
        }
    }

    // B and BL with a condition other than AL, decoded to their own handlers
    // because branches are the most common conditional instructions.
    template <unsigned Cond, bool Link>
    static void conditionalBranch(ArmInterpreter& c, u32 op) {
        if (conditionHolds(Cond, c.exec_.cpu.cpsr)) branch<Link>(c, op);
    }

    static void branchExchange(ArmInterpreter& c, u32 op) {
        if ((op & 0x000fff00) != 0x000fff00) return c.undefined();
        c.branchExchange(c.exec_.cpu.r[arm::Instruction{op}.rm()]);
    }

    template <bool Spsr>
    static void moveFromStatus(ArmInterpreter& c, u32 op) {
        if ((op & 0x000f0fff) != 0x000f0000) return c.undefined();
        c.exec_.cpu.r[arm::Instruction{op}.rd()] = Spsr ? c.spsr() : c.exec_.cpu.cpsr;
    }

    template <bool Immediate, bool Spsr>
    static void moveToStatus(ArmInterpreter& c, u32 op) {
        if ((op & 0x0000f000) != 0x0000f000 || (!Immediate && (op & 0xff0) != 0)) return c.undefined();
        const arm::StatusTransfer i{op};
        const u32 value = Immediate ? i.rotatedImmediate() : c.exec_.cpu.r[i.rm()];
        u32 mask = 0;
        if (i.controlField()) mask |= 0x000000ff;
        if (i.extensionField()) mask |= 0x0000ff00;
        if (i.statusField()) mask |= 0x00ff0000;
        if (i.flagsField()) mask |= 0xff000000;
        mask &= kPsrBits;
        if constexpr (Spsr) {
            if (c.bankHasSpsr()) c.setSpsr((c.spsr() & ~mask) | (value & mask));
        } else {
            if ((c.exec_.cpu.cpsr & kCpsrModeMask) == static_cast<u32>(CpuMode::User)) mask &= 0xff000000;
            mask &= ~kCpsrT;
            c.setCpsr((c.exec_.cpu.cpsr & ~mask) | (value & mask));
        }
    }

    static void softwareInterrupt(ArmInterpreter& c, u32) { c.enter(Exception::Swi, c.exec_.cpu.pc, kVectorSwi); }

    static void undefined(ArmInterpreter& c, u32) { c.undefined(); }

    // The forms of bits 27:25 = 000 with bits 7:4 = 1001 (`hi` bits 27:20).
    template <u32 hi>
    static constexpr InstructionHandler multiplySpaceHandler() {
        constexpr bool b = (hi >> 2) & 1, w = (hi >> 1) & 1, l = hi & 1;
        if constexpr ((hi & 0xfc) == 0x00) return &multiply<w, l>;
        if constexpr ((hi & 0xf8) == 0x08) return &multiplyLong<b, w, l>;
        if constexpr ((hi & 0xfb) == 0x10) return &swap<b>;
        return &undefined;
    }

    // The forms of bits 27:25 = 000 and 001 (`hi` bits 27:20, `lo` bits
    // 7:4): multiplies, swaps, halfword transfers, status transfers, BX and
    // data processing.
    template <u32 hi, u32 lo>
    static constexpr InstructionHandler dataSpaceHandler() {
        constexpr bool immediate = (hi >> 5) == 1;
        constexpr bool p = (hi >> 4) & 1, u = (hi >> 3) & 1, b = (hi >> 2) & 1, w = (hi >> 1) & 1, l = hi & 1;
        constexpr auto opcode = static_cast<arm::Opcode>((hi >> 1) & 15);
        constexpr unsigned sh = (lo >> 1) & 3;
        if constexpr (!immediate && lo == 0b1001) {
            return multiplySpaceHandler<hi>();
        } else if constexpr (!immediate && (lo & 0b1001) == 0b1001) {
            if constexpr (!l && sh != 1) return &undefined;  // LDRD/STRD come with ARMv5TE
            return &halfwordTransfer<p, u, b, w, l, sh>;
        } else if constexpr (arm::isTest(opcode) && !l) {
            if constexpr (!immediate && hi == 0x12 && lo == 0x1) return &branchExchange;
            if constexpr (!immediate && (hi & 0xfb) == 0x10 && lo == 0) return &moveFromStatus<b>;
            if constexpr ((hi & 0xdb) == 0x12 && (immediate || lo == 0)) return &moveToStatus<immediate, b>;
            return &undefined;
        } else {
            return &dataProcessing < immediate, opcode, l, sh, !immediate && (lo & 1) > ;
        }
    }

    // Bits 27:20 of the instruction are Key >> 4, bits 7:4 are Key & 15.
    template <u32 Key>
    static constexpr InstructionHandler handler() {
        constexpr u32 hi = Key >> 4, lo = Key & 15;
        constexpr u32 group = hi >> 5;  // bits 27:25
        constexpr bool p = (hi >> 4) & 1, u = (hi >> 3) & 1, b = (hi >> 2) & 1, w = (hi >> 1) & 1, l = hi & 1;
        constexpr unsigned shift = (lo >> 1) & 3;
        if constexpr (group <= 1) {
            return dataSpaceHandler<hi, lo>();
        } else if constexpr (group == 2 || group == 3) {
            constexpr bool registerOffset = group == 3;
            if constexpr (registerOffset && (lo & 1)) return &undefined;
            if constexpr (l) return &singleLoad<registerOffset, p, u, b, w, shift>;
            return &singleStore<registerOffset, p, u, b, w, shift>;
        } else if constexpr (group == 4) {
            if constexpr (l) return &loadMultiple<p, u, b, w>;
            return &storeMultiple<p, u, b, w>;
        } else if constexpr (group == 5) {
            return &branch<p>;
        } else if constexpr ((hi >> 4) == 0xf) {
            return &softwareInterrupt;
        } else {
            return &undefined;  // coprocessor instructions: no coprocessor answers
        }
    }

    template <std::size_t... Keys>
    static constexpr std::array<InstructionHandler, 4096> table(std::index_sequence<Keys...>) {
        return {handler<Keys>()...};
    }

    static void withR15(ArmInterpreter& c, u32 op) {
        c.exec_.cpu.r[15] = c.exec_.cpu.pc + 4;
        if (conditionPassed(op >> 28, c.exec_.cpu.cpsr)) kArmHandlers[armKey(op)](c, op);
    }

    // Indexed by the condition (bits 4:1) and the link bit (bit 0).
    template <std::size_t... Keys>
    static constexpr std::array<InstructionHandler, 32> branchTable(std::index_sequence<Keys...>) {
        return {&conditionalBranch<(Keys >> 1), (Keys & 1) != 0>...};
    }
};

constexpr std::array<InstructionHandler, 4096> kArmHandlers = ArmIsa::table(std::make_index_sequence<4096>());
constexpr std::array<InstructionHandler, 32> kArmConditionalBranches =
    ArmIsa::branchTable(std::make_index_sequence<32>());
const InstructionHandler kArmHandlerWithR15 = &ArmIsa::withR15;

}  // namespace emu
