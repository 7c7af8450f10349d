// The emitter's transfers: LDR, STR and their byte forms, the halfword
// and signed ones, LDM and STM, on host memory by the page table, and the
// cycles their accesses charge.
#include "cpu/translator/emitter.h"

#include "cpu/alu.h"

namespace emu::detail {

bool Emitter::nativeSingleTransfer(std::uint32_t word) {
    const arm::SingleTransfer w{word};
    if (w.group() != arm::kTransferImmediate && w.group() != arm::kTransferRegister) return false;
    // PC as the base only as an offset's (a literal load).
    if (w.rd() == arm::kPc || (w.rn() == arm::kPc && (!w.preIndexed() || w.writeBack()))) return false;
    return !w.registerOffset() || (!w.shiftByRegister() && w.rm() != arm::kPc && w.plainShift());
}

// LDRH, STRH, LDRSB and LDRSH, not into PC; PC as the base of a
// literal load only, not as the offset.
bool Emitter::nativeHalfwordTransfer(std::uint32_t word) {
    const arm::HalfwordTransfer w{word};
    if (w.group() != arm::kDataProcessingRegister || (word & 0x90) != 0x90 || w.sh() == 0) return false;
    if (!w.load() && w.sh() != 1) return false;  // LDRD and STRD come with ARMv5TE
    if (w.rd() == arm::kPc || (w.rn() == arm::kPc && (!w.preIndexed() || w.writeBack()))) return false;
    return w.immediateOffset() || w.rm() != arm::kPc;
}

// Lists without the user bank (or a return from an exception), from a
// base in a register.
bool Emitter::nativeBlockTransfer(std::uint32_t word) {
    const arm::BlockTransfer w{word};
    return w.group() == arm::kBlockTransfer && w.rn() != arm::kPc && w.list() != 0 && !w.userBank();
}

// LDR, STR, LDRB and STRB with an immediate offset or a register
// shifted by an immediate, on host memory.
void Emitter::singleTransfer(unsigned i, Label next) {
    const arm::SingleTransfer w{*word(i)};
    const bool p = w.preIndexed(), u = w.up(), byte = w.byte(), writeBack = w.writeBack(), load = w.load();
    const unsigned rn = w.rn(), rd = w.rd();
    const std::uint32_t offset = w.offset12();
    const Label slow = defer(Deferred::Slow, i, next);
    // eax the base, esi the address, edi the base moved by the offset.
    readRegister(rax, rn, i);
    a_.mov32(rdi, rax);
    if (w.registerOffset()) {
        a_.mov32(r9, reg(w.rm()));
        shiftByImmediate(r9, w);
        a_.alu32(u ? Alu::Add : Alu::Sub, rdi, r9);
    } else if (offset) {
        a_.alu32(u ? Alu::Add : Alu::Sub, rdi, offset);
    }
    a_.mov32(rsi, p ? rdi : rax);
    if (!byte) {
        if (load) {
            a_.test32(rsi, 3);  // a rotated load: the handler's
            a_.jcc(Cond::NZ, slow);
        }
        a_.alu32(Alu::And, rsi, ~3u);
    }
    // rdx <- the page's host memory, or the slow path.
    hostPage(rsi, load, slow);
    chargePageAccess(byte ? 0 : 2, 1, 0);
    a_.alu32(Alu::And, rsi, ArmInterpreter::kPageSize - 1);
    if (load) {
        if (byte)
            a_.movzx8(r8, Mem{rdx, 0, rsi, 1});
        else
            a_.mov32(r8, Mem{rdx, 0, rsi, 1});
        chargeCycles(costs_.internal());
    } else {
        a_.mov32(r8, reg(rd));
        if (byte)
            a_.mov8(Mem{rdx, 0, rsi, 1}, r8);
        else
            a_.mov32(Mem{rdx, 0, rsi, 1}, r8);
        chargeCycles(fetchPenalty_);
    }
    if (!p || writeBack) a_.mov32(reg(rn), rdi);
    if (load) a_.mov32(reg(rd), r8);
}

// LDRH, STRH, LDRSB and LDRSH with an immediate or a register offset,
// on host memory; an LDRH or LDRSH of an odd address (a rotated
// halfword, a signed byte) is the handler's.
void Emitter::halfwordTransfer(unsigned i, Label next) {
    const arm::HalfwordTransfer w{*word(i)};
    const bool p = w.preIndexed(), u = w.up(), load = w.load();
    const unsigned rn = w.rn(), rd = w.rd(), sh = w.sh();
    const Label slow = defer(Deferred::Slow, i, next);
    // eax the base, esi the address, edi the base moved by the offset.
    readRegister(rax, rn, i);
    a_.mov32(rdi, rax);
    if (!w.immediateOffset()) {
        a_.mov32(r9, reg(w.rm()));
        a_.alu32(u ? Alu::Add : Alu::Sub, rdi, r9);
    } else if (w.offset8()) {
        a_.alu32(u ? Alu::Add : Alu::Sub, rdi, w.offset8());
    }
    a_.mov32(rsi, p ? rdi : rax);
    const bool byte = sh == 2;
    if (load && !byte) {
        a_.test32(rsi, 1);
        a_.jcc(Cond::NZ, slow);
    }
    if (!byte) a_.alu32(Alu::And, rsi, ~1u);
    hostPage(rsi, load, slow);
    chargePageAccess(byte ? 0 : 1, 1, 0);
    a_.alu32(Alu::And, rsi, ArmInterpreter::kPageSize - 1);
    const Mem at{rdx, 0, rsi, 1};
    if (load) {
        if (sh == 1)
            a_.movzx16(r8, at);
        else if (byte)
            a_.movsx8(r8, at);
        else
            a_.movsx16(r8, at);
        chargeCycles(costs_.internal());
    } else {
        a_.mov32(r8, reg(rd));
        a_.mov16(at, r8);
        chargeCycles(fetchPenalty_);
    }
    if (!p || w.writeBack()) a_.mov32(reg(rn), rdi);
    if (load) a_.mov32(reg(rd), r8);
}

// rdx <- the host memory of the page of `address` (readable, or
// writable and not watched), or the slow path.  Leaves `address`, and
// rcx the page's entry in the table (uses r10).  In the copy without
// checks, a store of `bytes`
// from `address` that reaches the block's own code is the slow path's
// too: the handler stores and the checked copy goes on.
void Emitter::hostPage(Reg address, bool load, Label slow, std::uint32_t bytes) {
    a_.mov32(rcx, address);
    a_.shift32(Shift::Shr, rcx, ArmInterpreter::kPageBits);
    a_.shift32(Shift::Shl, rcx, kPageEntryShift);
    a_.mov64(rdx, Mem{kPages, load ? 0 : kPageWrite, rcx, 1});
    a_.test64(rdx, rdx);
    a_.jcc(Cond::Z, slow);
    if (!load && checked_) {  // the copy without checks runs only while none are watched
        a_.test8(at(kField.watching), 1);
        a_.jcc(Cond::NZ, slow);
    }
    if (!load && !checked_) {
        // Hits where its last byte - the code's first < the code's bytes + bytes - 1.
        a_.mov32(r10, address);
        a_.alu32(Alu::And, r10, ArmInterpreter::kPageSize - 1);
        a_.lea64(r10, Mem{rdx, static_cast<std::int32_t>(bytes - 1), r10, 1});
        a_.alu64(Alu::Sub, r10, kCode);
        a_.alu64(Alu::Cmp, r10, static_cast<std::int32_t>(width() * roundLength_ + bytes - 1));
        a_.jcc(Cond::C, slow);
    }
}

// Charges one nonsequential access and `sequential` more of `width`
// (0 byte, 1 halfword, 2 word) at the bank of `address`.
void Emitter::chargeAccess(Reg address, unsigned width, unsigned nonsequential, unsigned sequential) {
    if (uniformCost(width)) return chargePageAccess(width, nonsequential, sequential);
    a_.mov32(rcx, address);
    a_.shift32(Shift::Shr, rcx, ArmInterpreter::kPageBits);
    a_.shift32(Shift::Shl, rcx, kPageEntryShift);
    chargePageAccess(width, nonsequential, sequential);
}

// The same at the page whose entry hostPage left in rcx: read from the
// entry, or a constant where every bank costs the same (as with the
// flat timing, which charges no access).
void Emitter::chargePageAccess(unsigned width, unsigned nonsequential, unsigned sequential) {
    if (uniformCost(width))
        return chargeCycles(nonsequential * costs_.access(0, width, false) +
                            sequential * costs_.access(0, width, true));
    const auto w = static_cast<std::int32_t>(width);
    if (sequential) {
        a_.movzx8(r10, Mem{kPages, kPageSequential + w, rcx, 1});
        if (sequential > 1) a_.imul32(r10, r10, sequential);
        a_.alu64(Alu::Add, kCycles, r10);
    }
    if (nonsequential) {
        a_.movzx8(r10, Mem{kPages, kPageNonsequential + w, rcx, 1});
        a_.alu64(Alu::Add, kCycles, r10);
    }
}

bool Emitter::uniformCost(unsigned width) const {
    for (unsigned bank = 1; bank < MemoryTiming::kBanks; ++bank) {
        const std::uint32_t address = bank << MemoryTiming::kBankShift;
        for (bool sequential : {false, true})
            if (costs_.access(address, width, sequential) != costs_.access(0, width, sequential)) return false;
    }
    return true;
}

// LDM and STM without the user bank, on host memory where the whole
// list lies in one page.  An STM stores PC as the instruction's
// address + 12; an LDM of PC branches there, on in the next block's
// translation where it can (chainToRegister), else out of the block.
void Emitter::blockTransfer(unsigned i, Label next) {
    const arm::BlockTransfer w{*word(i)};
    const auto bytes = static_cast<std::int32_t>(4 * static_cast<unsigned>(std::popcount(w.list())));
    listMemory(w, bytes, defer(Deferred::Slow, i, next));
    moveList(i, w, bytes);
    if (w.load() && w.list() & 0x8000) {  // PC, the last word loaded, is in r8
        a_.mov32(r11, r8);
        a_.alu32(Alu::And, r11, thumb_ ? ~1u : ~3u);
        a_.alu64(Alu::Add, at(kField.refills), 1);
        chargeAccess(r11, width() / 2, 1, 1);  // the refill: one N and one S fetch
        chainToRegister(r11, i + 1);
        if (steps_[i].dirty) flagsToCpsr();
        a_.mov32(at(kField.pc), r11);
        a_.mov8(at(kField.leaveBlock), 1);
        a_.jmp(leaving(i));
    }
}

// eax <- the base, rdx <- the host memory of the list's lowest word,
// and the list's cycles charged; or the slow path where the list is not
// within one page of host memory.
void Emitter::listMemory(arm::BlockTransfer w, std::int32_t bytes, Label slow) {
    const bool p = w.preIndexed(), u = w.up();
    const std::int32_t lowest = u ? (p ? 4 : 0) : (p ? -bytes : 4 - bytes);
    // esi the lowest word's address.
    a_.mov32(rax, reg(w.rn()));
    a_.lea64(rsi, Mem{rax, lowest});
    a_.alu32(Alu::And, rsi, ~3u);
    hostPage(rsi, w.load(), slow, static_cast<std::uint32_t>(bytes));
    a_.mov32(rdi, rsi);
    a_.alu32(Alu::And, rdi, ArmInterpreter::kPageSize - 1);
    a_.alu32(Alu::Cmp, rdi, ArmInterpreter::kPageSize - static_cast<std::uint32_t>(bytes));
    a_.jcc(Cond::A, slow);  // past the page's end
    a_.alu64(Alu::Add, rdx, rdi);
    chargePageAccess(2, 1, static_cast<unsigned>(bytes / 4 - 1));
    chargeCycles(w.load() ? costs_.internal() : fetchPenalty_);
}

// The list's registers loaded from or stored to rdx (PC loaded into r8
// only), the base written back: before the loads (a loaded base keeps
// the value loaded), after the first store (a base stored later in the
// list is stored updated).
void Emitter::moveList(unsigned i, arm::BlockTransfer w, std::int32_t bytes) {
    const auto writeBase = [&] {
        if (!w.writeBack()) return;
        a_.lea64(rdi, Mem{rax, w.up() ? bytes : -bytes});
        a_.mov32(reg(w.rn()), rdi);
    };
    if (w.load()) writeBase();
    std::int32_t offset = 0;
    for (unsigned r = 0; r < 16; ++r) {
        if (!(w.list() >> r & 1)) continue;
        if (w.load()) {
            a_.mov32(r8, Mem{rdx, offset});
            if (r != 15) a_.mov32(reg(r), r8);
        } else {
            if (r == 15)
                a_.mov32(r8, address(i) + 12);
            else
                a_.mov32(r8, reg(r));
            a_.mov32(Mem{rdx, offset}, r8);
            if (offset == 0) writeBase();
        }
        offset += 4;
    }
}

}  // namespace emu::detail
