// The emitter's frame of a block: the pre-pass (fetch groups, flag
// liveness, word runs), the prologue and the exits, handler calls and slow
// paths, the dispatch of each instruction, conditions and the flag bytes,
// and the table of the forms that run natively.
#include "cpu/translator/emitter.h"

#include <algorithm>

#include "cpu/conditions.h"

namespace emu::detail {

namespace {

// Which ARM condition codes hold, by the flags' nibble (N Z C V, N the
// nibble's bit 3).
std::uint32_t conditionMask(unsigned cond) {
    std::uint32_t mask = 0;
    for (std::uint32_t flags = 0; flags < 16; ++flags)
        if (conditionHolds(cond, flags << 28)) mask |= 1u << flags;
    return mask;
}

}  // namespace

Emitter::Emitter(const ArmInterpreter& core, const HostPage* pages, DecodedBlock& block, const Chaining& chaining)
    : core_(core),
      pages_(pages),
      block_(block),
      c_(chaining),
      thumb_(block.tag & 1),
      selfBranches_(countSelfBranches()),
      roundLength_(roundLength()),
      fastRounds_(selfBranches_ > 0 && allNative(roundLength_)),
      afterChecked_(block.count),
      costs_(core.chargedTiming()),
      fetch_(costs_.fetch(address(0), thumb_) + (chaining.flat ? ArmInterpreter::kFlatCycles : 0)),
      fetchPenalty_(costs_.fetchPenalty(address(0), thumb_)) {}

// The size of every block's prologue, where its first instruction begins.
std::int32_t Emitter::prologueBytes(const ArmInterpreter& core, const HostPage* pages) {
    DecodedBlock none;
    const Chaining chaining;
    Emitter e(core, pages, none, chaining);
    e.prologue();
    return static_cast<std::int32_t>(e.a_.size());
}

const std::vector<std::uint8_t>& Emitter::emit() {
    plan();
    groupEnd_ = fetchGroups();
    prologue();
    for (unsigned i = 0; i < block_.count; ++i) instruction(i);
    a_.bind(start_[block_.count]);
    exitAtEnd();
    if (fastRounds_) {
        checked_ = false;
        for (unsigned i = 0; i < roundLength_; ++i) instruction(i);
        a_.jmp(afterChecked_[roundLength_ - 1]);
    }
    // Slow paths may add exits: walk by index.  Their code charges each
    // fetch as it comes.
    ahead_ = 0;
    for (std::size_t k = 0; k < deferred_.size(); ++k) {
        const Deferred d = deferred_[k];
        a_.bind(d.label);
        switch (d.kind) {
            case Deferred::Leave: exitLeaving(d.index); break;
            case Deferred::Modified:
                chargeFetches(Alu::Sub, d.ahead);
                exitModified(d.index);
                break;
            case Deferred::Slow:
                chargeFetches(Alu::Sub, d.ahead);
                callHandler(d.index, steps_[d.index].dirty);
                chargeFetches(Alu::Add, d.ahead);
                a_.jmp(d.resume);
                break;
            case Deferred::Unchecked: runHandled(d.index); break;
        }
    }
    a_.finish();
    return a_.code();
}

// Compares the instruction word at `code` with `expected` (x86 Z where equal).
void Emitter::compareWord(Mem code, std::uint32_t expected) {
    if (!thumb_) return a_.alu32(Alu::Cmp, code, expected);
    a_.movzx16(rax, code);
    a_.alu32(Alu::Cmp, rax, expected);
}

// A slow path of the copy without checks goes on in the checked copy,
// which compares the words after it: a handler may write code.
Label Emitter::defer(Deferred::Kind kind, unsigned index, Label resume) {
    if (kind == Deferred::Slow && !checked_) resume = afterChecked_[index];
    const Label label = a_.newLabel();
    deferred_.push_back({kind, index, label, resume, ahead_});
    return label;
}

// The exit after instruction `index` left the block, shared by its paths.
Label Emitter::leaving(unsigned index) {
    for (const Deferred& d : deferred_)
        if (d.kind == Deferred::Leave && d.index == index) return d.label;
    return defer(Deferred::Leave, index);
}

void Emitter::prologue() {
    for (Reg r : kSaved) a_.push(r);
    a_.alu64(Alu::Sub, rsp, kFrameBytes);
    a_.mov64(kState, rdi);
    a_.mov64(kCode, rsi);
    a_.mov64(kCycles, at(kField.cycles));
    a_.mov64(kCount, at(kField.instructions));
    a_.mov64(rax, kCount);
    a_.alu64(Alu::Sub, rax, at(kField.charged));
    a_.mov64(kEntryCount, rax);
    a_.mov64(kPages, reinterpret_cast<std::uint64_t>(pages_));
    a_.alu32(Alu::Xor, kRefillsDue, kRefillsDue);
    a_.mov8(at(kField.leaveBlock), 0);
    cpsrToFlags();
}

// The refills of rounds without checks are counted in kRefillsDue (the
// count in memory would make each round wait for the last one's add),
// and added to the core's count before a handler, an exit or a jump to
// another block, whose code begins with none due.
void Emitter::addRefillsDue(Reg scratch) {
    if (!fastRounds_) return;
    a_.mov64(scratch, at(kField.refills));
    a_.alu64(Alu::Add, scratch, kRefillsDue);
    a_.mov64(at(kField.refills), scratch);
    a_.alu32(Alu::Xor, kRefillsDue, kRefillsDue);
}

// Returns the instructions run up to the round's start + `ran` (the
// count gone on since entry, less what handlers charged), with the
// instruction count at the round's start + `counted`.
void Emitter::epilogue(unsigned counted, unsigned ran) {
    addRefillsDue(rax);
    a_.mov64(at(kField.cycles), kCycles);
    a_.lea64(rax, Mem{kCount, static_cast<std::int32_t>(counted)});
    a_.mov64(at(kField.instructions), rax);
    a_.lea64(rax, Mem{kCount, static_cast<std::int32_t>(ran)});
    a_.alu64(Alu::Sub, rax, kEntryCount);
    a_.alu64(Alu::Sub, rax, at(kField.charged));
    a_.alu64(Alu::Add, rsp, kFrameBytes);
    for (auto r = std::rbegin(kSaved); r != std::rend(kSaved); ++r) a_.pop(*r);
    a_.ret();
}

void Emitter::exitAtEnd() {
    chainTo(address(block_.count), block_.count);
    if (dirtyAtEnd_) flagsToCpsr();
    a_.mov32(at(kField.pc), address(block_.count));
    epilogue(block_.count, block_.count);
}

// The instruction left the block: the core counts it once it has taken
// a data abort the instruction may have raised.
void Emitter::exitLeaving(unsigned index) { epilogue(index, index + 1); }

// The word at `index` is not what was translated: the block ends before
// it, its translation dropped, and the rest is decoded again when run.
void Emitter::exitModified(unsigned index) {
    if (steps_[index].dirty) flagsToCpsr();
    a_.mov32(at(kField.pc), address(index));
    a_.mov64(rax, reinterpret_cast<std::uint64_t>(&block_));
    a_.mov16(Mem{rax, static_cast<std::int32_t>(offsetof(DecodedBlock, count))}, static_cast<std::uint16_t>(index));
    a_.mov32(Mem{rax, static_cast<std::int32_t>(offsetof(DecodedBlock, translationEpoch))}, 0u);
    a_.mov64(Mem{rax, static_cast<std::int32_t>(offsetof(DecodedBlock, translation))}, 0);
    a_.mov32(Mem{rax, static_cast<std::int32_t>(offsetof(DecodedBlock, quietEpoch))}, 0);
    epilogue(index, index);
}

// Runs instruction `index` through its handler, as the run loop does:
// the CPSR's flags worked out first where the flag bytes may differ
// (`dirty`), the bytes from the CPSR after, unless the handler keeps
// the flags.
void Emitter::callHandler(unsigned index, bool dirty) {
    if (dirty) flagsToCpsr();
    addRefillsDue(rax);
    a_.mov32(at(kField.pc), address(index) + width());
    a_.mov64(at(kField.cycles), kCycles);
    a_.lea64(rax, Mem{kCount, static_cast<std::int32_t>(index)});
    a_.mov64(at(kField.instructions), rax);
    a_.mov64(rdi, reinterpret_cast<std::uint64_t>(&core_));
    a_.mov32(rsi, op(index));
    a_.mov64(rax, reinterpret_cast<std::uint64_t>(block_.instructions[index].handler));
    a_.call(rax);
    // A handler may charge a fast-forward's cycles and instructions.
    a_.mov64(kCycles, at(kField.cycles));
    a_.mov64(kCount, at(kField.instructions));
    if (index) a_.alu64(Alu::Sub, kCount, static_cast<std::int32_t>(index));
    a_.test8(at(kField.leaveBlock), 1);
    a_.jcc(Cond::NZ, leaving(index));
    if (!keepsFlags(index)) cpsrToFlags();
}

void Emitter::instruction(unsigned i) {
    const std::optional<std::uint32_t> native = word(i);
    const NativeForm* form = native ? nativeForm(*native) : nullptr;
    const unsigned cond = native ? arm::Instruction{*native}.condition() : arm::kAlways;
    // The condition on the x86 flags of the instruction before, where no
    // word's compare changes them in between and x86 has the condition.
    const bool onHost = steps_[i].comparedAhead && form && keepsFlagBytes(form) && cond != arm::kAlways &&
                        hostCondition(cond, hostFlags_);
    const HostFlags host = onHost ? hostFlags_ : HostFlags::None;
    hostFlags_ = HostFlags::None;
    // The fetches charged ahead of this instruction's, and of the next.
    ahead_ = groupHead(i) ? 0 : groupEnd_[i] - i + 1;
    if (!checked_) {
        if (i == 0) {
            a_.align(kLoopAlignment);
            a_.bind(fastFirst_);
        }
    } else {
        a_.bind(start_[i]);
        if (i == 0)
            a_.bind(first_);
        else if (!steps_[i].comparedAhead)
            checkWord(i, defer(Deferred::Modified, i));
        compareAhead(i);
    }
    if (groupHead(i)) {
        const auto fetches = static_cast<std::int32_t>((groupEnd_[i] - i + 1) * fetch_);
        if (!onHost)
            chargeCycles(static_cast<unsigned>(fetches));
        else if (fetches != 0)
            a_.lea64(kCycles, Mem{kCycles, fetches});  // leaves the x86 flags
    }
    ahead_ = groupEnd_[i] - i;
    if (!form) return callHandler(i, steps_[i].dirty);
    const Label next = a_.newLabel();
    // A form that reads or writes the CPSR itself runs on the exact one.
    const bool exact = !keepsFlagBytes(form);
    if (exact && steps_[i].dirty) flagsToCpsr();
    if (cond != arm::kAlways) skipUnless(cond, next, host);
    (this->*form->emit)(i, next);
    a_.bind(next);
    if (exact) cpsrToFlags();
    if (checked_) afterChecked_[i] = next;
}

// The fetches of a group of instructions in which nothing reads the
// cycle count are charged by one add at its head: a group ends at every
// instruction but a native data processing or transfer that does not
// load PC (those leave only by their slow paths, which take back the
// fetches charged ahead before the handler, and charge them again
// after), and with each run of words compared at once (plan), which
// runHandled may run instead, charging each fetch.  groupEnd_ holds
// each instruction's group's last.
std::vector<unsigned> Emitter::fetchGroups() const {
    std::vector<unsigned> end(block_.count);
    for (unsigned i = block_.count; i-- > 0;) {
        const bool last = i + 1 == block_.count || !fetchesRunOn(i) || !steps_[i + 1].comparedAhead;
        end[i] = last ? i : end[i + 1];
    }
    return end;
}

bool Emitter::fetchesRunOn(unsigned i) const {
    const std::optional<std::uint32_t> native = word(i);
    const NativeForm* form = native ? nativeForm(*native) : nullptr;
    if (!form) return false;
    if (form->emit == &Emitter::blockTransfer) {
        const arm::BlockTransfer w{*native};
        return !(w.load() && w.list() & 0x8000);
    }
    return form->emit == &Emitter::dataProcessing || form->emit == &Emitter::singleTransfer;
}

bool Emitter::groupHead(unsigned i) const { return i == 0 || groupEnd_[i - 1] == i - 1; }

// Adds to (or takes from) the cycle count `n` sequential fetches.
void Emitter::chargeFetches(Alu op, unsigned n) {
    if (n * fetch_ != 0) a_.alu64(op, kCycles, static_cast<std::int32_t>(n * fetch_));
}

void Emitter::chargeCycles(unsigned n) {
    if (n != 0) a_.alu64(Alu::Add, kCycles, static_cast<std::int32_t>(n));
}

// The x86 condition that is ARM condition `cond` on such flags, where
// one is.
std::optional<Cond> Emitter::hostCondition(unsigned cond, HostFlags host) {
    constexpr Cond kEither[] = {Cond::Z, Cond::NZ, Cond::C, Cond::NC, Cond::S, Cond::NS};
    if (host == HostFlags::None) return std::nullopt;
    if (cond == 0x0 || cond == 0x1 || cond == 0x4 || cond == 0x5) return kEither[cond];
    if (host == HostFlags::Logical) return std::nullopt;
    if (host == HostFlags::Shifter) return cond == 0x2 || cond == 0x3 ? std::optional{kEither[cond]} : std::nullopt;
    const bool borrow = host == HostFlags::Subtracter;
    switch (cond) {
        case 0x2: return borrow ? Cond::NC : Cond::C;  // CS
        case 0x3: return borrow ? Cond::C : Cond::NC;  // CC
        case 0x6: return Cond::O;                      // VS
        case 0x7: return Cond::NO;                     // VC
        case 0xa: return Cond::GE;
        case 0xb: return Cond::L;  // LT
        case 0xc: return Cond::G;  // GT
        case 0xd: return Cond::LE;
        default: break;
    }
    // HI and LS (C and not Z, and its opposite) have an x86 condition
    // where C is a borrow: above, below or equal.
    if (!borrow) return std::nullopt;
    return cond == 0x8 ? Cond::A : Cond::BE;
}

// Jumps to `skip` unless condition `cond` holds: by the x86 flags where
// they still hold the flags (`host`) and have a condition for it, else
// by its flag's byte where it reads one (EQ CS MI VS hold where it is
// set, NE CC PL VC where it is clear), else by the mask of the flags'
// values it holds for.
void Emitter::skipUnless(unsigned cond, Label skip, HostFlags host) {
    if (const std::optional<Cond> holds = hostCondition(cond, host)) {
        a_.jcc(static_cast<Cond>(static_cast<unsigned>(*holds) ^ 1), skip);  // x86's opposite condition
        return;
    }
    const unsigned reads = flagsRead(cond);
    if (std::has_single_bit(reads)) {
        a_.test8(flag(reads), 1);
        a_.jcc(cond & 1 ? Cond::NZ : Cond::Z, skip);
        return;
    }
    a_.imul32(rax, at(kField.hostFlags), kBytesToNzcv);
    a_.shift32(Shift::Shr, rax, 28);
    a_.mov32(rcx, conditionMask(cond));
    a_.bt32(rcx, rax);
    a_.jcc(Cond::NC, skip);
}

// ecx <- the CPSR with its flags from their bytes.
void Emitter::exactCpsr() {
    a_.imul32(rax, at(kField.hostFlags), kBytesToNzcv);
    a_.alu32(Alu::And, rax, 0xf0000000u);
    a_.mov32(rcx, at(kField.cpsr));
    a_.alu32(Alu::And, rcx, 0x0fffffffu);
    a_.alu32(Alu::Or, rcx, rax);
}

void Emitter::flagsToCpsr() {
    exactCpsr();
    a_.mov32(at(kField.cpsr), rcx);
}

void Emitter::cpsrToFlags() {
    a_.mov32(rax, at(kField.cpsr));
    a_.shift32(Shift::Shr, rax, 28);
    a_.imul32(rax, rax, kNzcvToBytes);
    a_.alu32(Alu::And, rax, 0x01010101u);
    a_.mov32(at(kField.hostFlags), rax);
}

// Whether the handler of instruction `i` leaves N Z C V as they were
// where it does not leave the block: the loads, stores, swaps and lists
// of ARM and Thumb (without the user bank, which may restore the CPSR).
// Any other may set them; a branch's handler may run a loop's rounds at
// once.
bool Emitter::keepsFlags(unsigned i) const {
    const std::uint32_t o = op(i);
    if (thumb_) {
        const std::uint32_t top = o >> 12;
        return (top >= 5 && top <= 0xa) || top == 0xc || (o >> 11) == 0b01001 || (o >> 8) == 0xb0 ||
               (o & 0xf600) == 0xb400;
    }
    switch (arm::Instruction{o}.group()) {
        case arm::kTransferImmediate:
        case arm::kTransferRegister: return true;
        case arm::kBlockTransfer: return !arm::BlockTransfer{o}.userBank();
        case arm::kDataProcessingRegister:  // halfword transfers and SWP
            return (o & 0x90) == 0x90 && ((o & 0x60) != 0 || (o & 0x0fb00ff0) == 0x01000090);
        default: return false;
    }
}

// Compares the word of instruction `i` with memory: `differs` where it
// is not the word translated.
void Emitter::checkWord(unsigned i, Label differs) {
    compareWord(Mem{kCode, static_cast<std::int32_t>(width() * i)}, op(i));
    a_.jcc(Cond::NZ, differs);
}

// Whether instruction `i` runs natively and can neither write memory
// nor call its handler: nothing it does can change the words after it.
bool Emitter::writesNothing(unsigned i) const {
    const std::optional<std::uint32_t> native = word(i);
    const NativeForm* form = native ? nativeForm(*native) : nullptr;
    return form && form->emit == &Emitter::dataProcessing;
}

// The pre-pass.  Runs: from an instruction that compares its own word,
// over the instructions that change no memory, up to and with the next
// (which may); the run's first instruction compares the words of the
// rest, as nothing before them in the run can change them.  Then the
// flags' liveness, backwards: a reader needs the flags its condition
// reads; a handler's call, a slow path and every way out of the block
// need all four (the CPSR exact), and so does a run's start, which
// hands the run to the handlers where a word differs (runHandled).  A
// branch back to the block's start could go round with only what the
// first instruction needs, but its fallbacks (the chain, the exit) need
// all four, so the branch does too.
void Emitter::plan() {
    steps_.assign(block_.count, Step{});
    start_.clear();
    for (unsigned i = 0; i <= block_.count; ++i) start_.push_back(a_.newLabel());
    for (unsigned s = 0; s < block_.count;) {
        unsigned e = s;
        while (e + 1 < block_.count && writesNothing(e)) steps_[++e].comparedAhead = true;
        steps_[s].runEnd = e;
        s = e + 1;
    }
    unsigned live = kFlagsAll;  // the block's end
    for (unsigned i = block_.count; i-- > 0;) {
        steps_[i].live = live;
        if (writesNothing(i)) {
            const std::uint32_t w = *word(i);
            const unsigned cond = arm::Instruction{w}.condition();
            const unsigned killed = cond == arm::kAlways ? flagsSet(arm::DataProcessing{w}) : 0;
            const unsigned carryIn = readsCarry(arm::DataProcessing{w}) ? kFlagC : 0;
            live = (live & ~killed) | flagsRead(cond) | carryIn;
        } else {
            live = kFlagsAll;
        }
        if (!steps_[i].comparedAhead) live = kFlagsAll;
    }
    // The bytes go to the CPSR before a handler or a form that reads
    // the CPSR, and come back from it after; a block may be gone on in
    // from another's host code with bytes the CPSR has not seen.
    bool dirty = true;
    for (unsigned i = 0; i < block_.count; ++i) {
        steps_[i].dirty = dirty;
        const std::optional<std::uint32_t> native = word(i);
        const NativeForm* form = native ? nativeForm(*native) : nullptr;
        if (!form || !keepsFlagBytes(form))
            dirty = false;
        else if (form->emit == &Emitter::dataProcessing &&
                 (steps_[i].live & flagsSet(arm::DataProcessing{*native})) != 0)
            dirty = true;
    }
    dirtyAtEnd_ = dirty;
}

// At a run's start: compares the words of the rest of the run, and
// where one differs runs the run through the handlers instead.
void Emitter::compareAhead(unsigned s) {
    if (steps_[s].comparedAhead || steps_[s].runEnd == s) return;
    const Label differs = defer(Deferred::Unchecked, s);
    // 8 bytes at a time where they fit, then 4, then the last halfword.
    const unsigned e = steps_[s].runEnd;
    for (unsigned j = s + 1; j <= e;) {
        const unsigned bytes = std::min((e + 1 - j) * width(), 8u);
        if (bytes < 4) {
            checkWord(j++, differs);
            continue;
        }
        const unsigned take = (bytes == 8 ? 8 : 4) / width();
        std::uint64_t expected = 0;
        for (unsigned k = 0; k < take; ++k) expected |= std::uint64_t{op(j + k)} << (8 * width() * k);
        const Mem words{kCode, static_cast<std::int32_t>(width() * j)};
        if (bytes == 8) {
            a_.mov64(rax, expected);
            a_.alu64(Alu::Cmp, rax, words);
        } else {
            a_.alu32(Alu::Cmp, words, static_cast<std::uint32_t>(expected));
        }
        a_.jcc(Cond::NZ, differs);
        j += take;
    }
}

// The run from `s` as the run loop runs it: each word compared as it
// comes to it, each instruction through its handler, then on after it.
void Emitter::runHandled(unsigned s) {
    const unsigned e = steps_[s].runEnd;
    for (unsigned j = s; j <= e; ++j) {
        if (j > s) checkWord(j, defer(Deferred::Modified, j));
        chargeFetches(Alu::Add, 1);
        callHandler(j, j == s && steps_[s].dirty);
    }
    a_.jmp(start_[e + 1]);
}

// The forms whose emitters keep the flags in the bytes; any other reads
// and writes the CPSR.
bool Emitter::keepsFlagBytes(const NativeForm* form) {
    return form->emit == &Emitter::dataProcessing || form->emit == &Emitter::singleTransfer ||
           form->emit == &Emitter::blockTransfer || form->emit == &Emitter::branch ||
           form->emit == &Emitter::halfwordTransfer || form->emit == &Emitter::multiply ||
           form->emit == &Emitter::branchExchange || form->emit == &Emitter::statusRead;
}

// The forms that run natively, each covered by the test of its row.
const Emitter::NativeForm Emitter::kNativeForms[] = {
    // Data processing with an immediate or a register shifted, not into PC
    // (a logical form with S takes C from the host shift's carry; ADC, SBC,
    // RSC and RRX take C in from its byte); by a register not of PC.
    {&Emitter::nativeDataProcessing, &Emitter::dataProcessing},
    // LDR, STR, LDRB and STRB with an immediate offset or a register
    // shifted by an immediate, not into PC; PC as the base of a literal
    // load only.
    {&Emitter::nativeSingleTransfer, &Emitter::singleTransfer},
    // LDRH, STRH, LDRSB and LDRSH with an immediate or a register offset,
    // not into PC; PC as the base of a literal load only.
    {&Emitter::nativeHalfwordTransfer, &Emitter::halfwordTransfer},
    // MUL and MLA, UMULL, SMULL, UMLAL and SMLAL without S; not of PC.
    {&Emitter::nativeMultiply, &Emitter::multiply},
    // MULS and MLAS (on the exact CPSR); not of PC.
    {&Emitter::nativeMultiplySettingFlags, &Emitter::multiplySettingFlags},
    // LDM and STM of a list without the user bank, from a base in a
    // register.
    {&Emitter::nativeBlockTransfer, &Emitter::blockTransfer},
    // B and BL.
    {&Emitter::nativeBranch, &Emitter::branch},
    // BX, not from PC.
    {&Emitter::nativeBranchExchange, &Emitter::branchExchange},
    // MRS of the CPSR, not into PC.
    {&Emitter::nativeStatusRead, &Emitter::statusRead},
};

// The row of a word's native form; none for NV, which never executes.
const Emitter::NativeForm* Emitter::nativeForm(std::uint32_t word) {
    if (arm::Instruction{word}.condition() == arm::kNever) return nullptr;
    for (const NativeForm& form : kNativeForms)
        if (form.covers(word)) return &form;
    return nullptr;
}

}  // namespace emu::detail
