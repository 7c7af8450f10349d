// The emitter's branches: B, BL (ARM and Thumb) and BX, the rounds of a
// loop of one block, the loop observer's quiet checks and the chained
// exits into the next block's translation.
#include "cpu/translator/emitter.h"

namespace emu::detail {

namespace {

// Thumb's BL: its first half, and the high part of the offset that half
// adds to its address + 4 (in LR).
bool isThumbLinkHigh(std::uint32_t op) { return (op >> 11) == 0b11110; }
std::uint32_t thumbLinkHigh(std::uint32_t op) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(op << 21) >> 9);
}

}  // namespace

// B (not BL) back to the block's first instruction: a round again.
bool Emitter::selfBranch(unsigned i) const {
    const std::optional<std::uint32_t> native = word(i);
    return native && nativeForm(*native) && arm::isBranch(*native) && !arm::Branch{*native}.link() &&
           branchTarget(i) == address(0);
}

unsigned Emitter::countSelfBranches() const {
    unsigned n = 0;
    for (unsigned i = 0; i < block_.count; ++i) n += selfBranch(i);
    return n;
}

// The instructions up to the last branch back to the start, which a
// round runs at most.
unsigned Emitter::roundLength() const {
    for (unsigned i = block_.count; i > 0; --i)
        if (selfBranch(i - 1)) return i;
    return 0;
}

// Whether the first `n` instructions have a native form, so that a
// round calls handlers only on slow paths.
bool Emitter::allNative(unsigned n) const {
    for (unsigned i = 0; i < n; ++i) {
        const std::optional<std::uint32_t> native = word(i);
        if (!native || !nativeForm(*native)) return false;
    }
    return true;
}

bool Emitter::nativeBranch(std::uint32_t word) { return arm::isBranch(word); }

// BX from a register other than PC.
bool Emitter::nativeBranchExchange(std::uint32_t word) {
    return (word & 0x0ffffff0) == 0x012fff10 && arm::Instruction{word}.rm() != arm::kPc;
}

// B and BL: the refill's cycles, then round again (a B to the block's
// start), on in the next block's translation, or PC to the target and
// out of the block.  A short branch back is the handler's where the
// loop observer listens, as it hears of those, unless it said it need
// not (quietUnless).
void Emitter::branch(unsigned i, Label next) {
    const bool link = arm::Branch{*word(i)}.link();
    if (thumb_ && link && !thumbLinkBranches(i, next)) return;
    const std::uint32_t from = address(i);
    const std::uint32_t target = branchTarget(i);
    if (!link && from - target <= LoopObserver::kMaxLoopBytes)
        quietUnless(from, target, defer(Deferred::Slow, i, next));
    if (link) a_.mov32(reg(14), thumb_ ? (from + 2) | 1 : from + 4);
    if (checked_)
        a_.alu64(Alu::Add, at(kField.refills), 1);
    else
        a_.alu64(Alu::Add, kRefillsDue, 1);
    chargeCycles(costs_.refill(target, thumb_));
    if (!link && target == address(0)) roundAgain(i + 1);
    chainTo(target, i + 1);
    if (steps_[i].dirty) flagsToCpsr();
    a_.mov32(at(kField.pc), target);
    a_.mov8(at(kField.leaveBlock), 1);
    a_.jmp(leaving(i));
}

// BX: to Thumb where bit 0 of the register is set, else to ARM, with
// the refill's fetches of the state it goes to; on in the next block's
// translation where that is of this block's state (chainToRegister),
// else PC to the target and out of the block.
void Emitter::branchExchange(unsigned i, Label) {
    constexpr Reg target = r11;
    a_.mov32(target, reg(arm::Instruction{*word(i)}.rm()));
    a_.alu64(Alu::Add, at(kField.refills), 1);
    const Label toArm = a_.newLabel();
    a_.test32(target, 1);
    a_.jcc(Cond::Z, toArm);
    for (const bool toThumb : {true, false}) {
        if (!toThumb) a_.bind(toArm);
        a_.alu32(Alu::And, target, toThumb ? ~1u : ~3u);
        if (toThumb)
            a_.alu32(Alu::Or, at(kField.cpsr), kCpsrT);
        else
            a_.alu32(Alu::And, at(kField.cpsr), ~kCpsrT);
        chargeAccess(target, toThumb ? 1 : 2, 1, 1);  // the refill: one N and one S fetch
        if (toThumb == thumb_) chainToRegister(target, i + 1);
        if (steps_[i].dirty) flagsToCpsr();
        a_.mov32(at(kField.pc), target);
        a_.mov8(at(kField.leaveBlock), 1);
        a_.jmp(leaving(i));
    }
}

// Whether Thumb BL half `i` branches as B does: the second half after
// the first in the block (to where the two say).  The first half puts
// the high part of the offset in LR; a second half without the first
// before it (which branches from LR) is the handler's.
bool Emitter::thumbLinkBranches(unsigned i, Label next) {
    if (isThumbLinkHigh(op(i))) {
        a_.mov32(reg(14), address(i) + 4 + thumbLinkHigh(op(i)));
        return false;
    }
    if (i > 0 && isThumbLinkHigh(op(i - 1))) return true;
    a_.jmp(defer(Deferred::Slow, i, next));
    return false;
}

// Where branch `i` goes: ARM's B and BL from the instruction's address
// + 8 by words, Thumb's B<cond> and B from its address + 4 by halfwords,
// Thumb's BL from the first half's address + 4.
std::uint32_t Emitter::branchTarget(unsigned i) const {
    const std::uint32_t from = address(i);
    if (!thumb_) return arm::Branch{op(i)}.target(from);
    const std::uint32_t o = op(i);
    if ((o >> 11) == 0b11111) return address(i - 1) + 4 + thumbLinkHigh(op(i - 1)) + 2 * (o & 0x7ff);
    const bool conditional = (o >> 12) == 0b1101;
    const auto offset =
        conditional ? static_cast<std::int32_t>(o << 24) >> 23 : static_cast<std::int32_t>(o << 21) >> 20;
    return from + 4 + static_cast<std::uint32_t>(offset);
}

// A branch back to the block's start goes round again without leaving
// where the run loop would run the block again unchecked: no hooks,
// the block's cycles at most within the slice's limit and its
// instructions within the run's count, its first word unchanged.  A
// round of `ran` instructions ends here.
//
// Where every word of the block is as translated and stores are not
// watched, the round goes on in the copy without checks (fastRounds_),
// with the two limits less the block's bound and count kept in the
// frame.  There, no handler runs and no native store reaches the
// block's code (hostPage), so nothing can have changed the hooks, the
// slice's limit, the run's count, the watching of stores or a word: a
// round compares the counts with those limits alone.
void Emitter::roundAgain(unsigned ran) {
    const auto counted = static_cast<std::int32_t>(ran);
    if (!checked_) {
        const Label leave = a_.newLabel();
        a_.alu64(Alu::Add, kCount, counted);
        a_.alu64(Alu::Cmp, kCount, kRoundCountLimit);
        a_.jcc(Cond::A, leave);
        a_.alu64(Alu::Cmp, kCycles, kRoundCycleLimit);
        a_.jcc(Cond::C, fastFirst_);
        a_.bind(leave);
        a_.alu64(Alu::Sub, kCount, counted);
        return;
    }
    const Label leave = a_.newLabel();
    a_.alu64(Alu::Cmp, at(kField.hookCount), 0);
    a_.jcc(Cond::NZ, leave);
    a_.mov64(rax, kCycles);
    a_.alu64(Alu::Add, rax, at(kField.cycleBound));
    a_.alu64(Alu::Cmp, rax, at(kField.limit));
    a_.jcc(Cond::NC, leave);
    a_.lea64(rax, Mem{kCount, static_cast<std::int32_t>(ran + block_.count)});
    a_.alu64(Alu::Cmp, rax, at(kField.instructionLimit));
    a_.jcc(Cond::A, leave);
    compareWord(Mem{kCode}, op(0));
    a_.jcc(Cond::NZ, leave);
    a_.alu64(Alu::Add, kCount, counted);
    if (fastRounds_) {
        const Label checkedRound = a_.newLabel();
        a_.test8(at(kField.watching), 1);
        a_.jcc(Cond::NZ, checkedRound);
        for (unsigned j = 1; j < roundLength_; ++j) {
            compareWord(Mem{kCode, static_cast<std::int32_t>(width() * j)}, op(j));
            a_.jcc(Cond::NZ, checkedRound);
        }
        a_.mov64(rax, at(kField.limit));
        a_.alu64(Alu::Sub, rax, at(kField.cycleBound));
        a_.mov64(kRoundCycleLimit, rax);
        a_.mov64(rax, at(kField.instructionLimit));
        a_.alu64(Alu::Sub, rax, static_cast<std::int32_t>(block_.count));
        a_.mov64(kRoundCountLimit, rax);
        a_.jmp(fastFirst_);
        a_.bind(checkedRound);
    }
    a_.jmp(first_);
    a_.bind(leave);
}

// Goes to `told` where the loop observer listens and has not said that
// the loop of the branch at `from` back to `target` is none of its
// business (the slot of `target` holds that block with the branch
// marked quiet in the current quiet epoch: ArmInterpreter::
// loopBranchedBack).  Looked at as the branch is taken, so a block
// decoded again, or cut short, is told of again.
//
// In the copy without checks, the block's one branch back to its start
// is not looked at: that copy is entered only by that branch, looked
// at in the checked copy, and its marking changes only in a handler
// or the run loop.
void Emitter::quietUnless(std::uint32_t from, std::uint32_t target, Label told) {
    if (!checked_ && selfBranches_ == 1 && target == address(0)) return;
    const Label quiet = a_.newLabel();
    const auto field = [](std::size_t offset) { return Mem{rcx, static_cast<std::int32_t>(offset)}; };
    a_.alu64(Alu::Cmp, at(kField.runObserver), 0);
    a_.jcc(Cond::Z, quiet);
    a_.mov64(rcx, reinterpret_cast<std::uint64_t>(&c_.blocks->slot(target)));
    a_.mov32(rax, at(kField.quietEpoch));
    a_.mov32(rdx, field(offsetof(DecodedBlock, quietEpoch)));
    a_.alu64(Alu::Cmp, rax, rdx);
    a_.jcc(Cond::NZ, told);
    a_.alu32(Alu::Cmp, field(offsetof(DecodedBlock, quietBranch)), from);
    a_.jcc(Cond::NZ, told);
    a_.alu32(Alu::Cmp, field(offsetof(DecodedBlock, tag)), tagOf(target));
    a_.jcc(Cond::NZ, told);
    a_.bind(quiet);
}

// Where the block ends for the ARM block at `target`, after `ran`
// instructions: goes on in that block's translation without the run
// loop where the run loop would run it next unchecked.  That is: the
// slot holds the block at `target`, translated in this epoch, its first
// word is what it was decoded from, no hook is set, its instructions
// stay within the run's count and its cycles at most within the slice's
// limit (its translatedMostCycles, worked out for the timing of this
// epoch).  A target in another bank (other fetch cycles) or in no memory
// is the run loop's.  Every other word the translation compares as it
// comes to it, as always.
void Emitter::chainTo(std::uint32_t target, unsigned ran) {
    if (!c_.blocks || MemoryTiming::bankOf(target) != MemoryTiming::bankOf(address(0))) return;
    const std::uint8_t* page = pages_[target >> ArmInterpreter::kPageBits].read;
    if (!page) return;
    const std::uint8_t* code = page + (target & (ArmInterpreter::kPageSize - 1));
    const Label no = a_.newLabel();
    a_.mov64(rcx, reinterpret_cast<std::uint64_t>(&c_.blocks->slot(target)));
    a_.mov64(rdi, reinterpret_cast<std::uint64_t>(code));
    a_.mov64(r9, epochAndTag(tagOf(target)));
    chainFromSlot(ran, no);
    a_.bind(no);
}

// Where the block ends for the block of this instruction set at the
// address in `target` (not rax, rcx, rdx, rsi, rdi, r8 nor r9: it
// leaves it as it was), after `ran` instructions: as chainTo, with the
// target's bank, host memory and slot found as the jump is taken.
void Emitter::chainToRegister(Reg target, unsigned ran) {
    if (!c_.blocks) return;
    const Label no = a_.newLabel();
    a_.mov32(rcx, target);
    a_.shift32(Shift::Shr, rcx, MemoryTiming::kBankShift);
    a_.alu32(Alu::And, rcx, MemoryTiming::kBanks - 1);
    a_.alu32(Alu::Cmp, rcx, MemoryTiming::bankOf(address(0)));
    a_.jcc(Cond::NZ, no);
    a_.mov32(rcx, target);
    a_.shift32(Shift::Shr, rcx, ArmInterpreter::kPageBits);
    a_.shift32(Shift::Shl, rcx, kPageEntryShift);
    a_.mov64(rdi, Mem{kPages, 0, rcx, 1});
    a_.test64(rdi, rdi);
    a_.jcc(Cond::Z, no);
    a_.mov32(rcx, target);
    a_.alu32(Alu::And, rcx, ArmInterpreter::kPageSize - 1);
    a_.alu64(Alu::Add, rdi, rcx);
    a_.mov32(rcx, target);
    a_.shift32(Shift::Shr, rcx, 2);
    a_.alu32(Alu::And, rcx, (1u << BlockCache::kSlotBits) - 1);
    a_.imul32(rcx, rcx, sizeof(DecodedBlock));
    a_.mov64(rdx, reinterpret_cast<std::uint64_t>(&c_.blocks->slot(0)));
    a_.alu64(Alu::Add, rcx, rdx);
    a_.lea64(r9, Mem{target, thumb_ ? 1 : 0});
    a_.mov64(rdx, epochAndTag(0));
    a_.alu64(Alu::Or, r9, rdx);
    chainFromSlot(ran, no);
    a_.bind(no);
}

// The 8 bytes of a decoded block's tag and translation epoch where it
// holds the block tagged `tag` translated in this epoch.
std::uint64_t Emitter::epochAndTag(std::uint32_t tag) const {
    static_assert(offsetof(DecodedBlock, translationEpoch) == offsetof(DecodedBlock, tag) + 4);
    return std::uint64_t{c_.epoch} << 32 | tag;
}

// The checks and the jump of a chained exit, the slot in rcx, the
// target's host code in rdi and its epochAndTag in r9: to `no` where
// they fail.  A slot of this epoch has a translation (translationEpoch).
void Emitter::chainFromSlot(unsigned ran, Label no) {
    const auto field = [](std::size_t offset) { return Mem{rcx, static_cast<std::int32_t>(offset)}; };
    a_.alu64(Alu::Cmp, r9, field(offsetof(DecodedBlock, tag)));
    a_.jcc(Cond::NZ, no);
    if (thumb_)
        a_.movzx16(rdx, Mem{rdi});
    else
        a_.mov32(rdx, Mem{rdi});
    a_.alu32(Alu::Cmp, rdx, field(offsetof(DecodedBlock, instructions) + offsetof(DecodedInstruction, op)));
    a_.jcc(Cond::NZ, no);
    a_.alu64(Alu::Cmp, at(kField.hookCount), 0);
    a_.jcc(Cond::NZ, no);
    a_.movzx16(rsi, field(offsetof(DecodedBlock, count)));
    a_.lea64(rdx, Mem{kCount, static_cast<std::int32_t>(ran), rsi, 1});
    a_.alu64(Alu::Cmp, rdx, at(kField.instructionLimit));
    a_.jcc(Cond::A, no);
    a_.mov32(rdx, field(offsetof(DecodedBlock, translatedMostCycles)));
    a_.lea64(r8, Mem{kCycles, 0, rdx, 1});
    a_.alu64(Alu::Cmp, r8, at(kField.limit));
    a_.jcc(Cond::NC, no);
    // The target's own rounds check its own bound.
    a_.mov64(at(kField.cycleBound), rdx);
    a_.mov64(rax, field(offsetof(DecodedBlock, translation)));
    a_.alu64(Alu::Add, kCount, static_cast<std::int32_t>(ran));
    addRefillsDue(rcx);
    a_.mov64(kCode, rdi);
    a_.alu64(Alu::Add, rax, c_.entryOffset);
    a_.jmp(rax);
}

}  // namespace emu::detail
