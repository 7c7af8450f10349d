#include "block_translator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <optional>
#include <vector>

#include "cpu/alu.h"
#include "cpu/arm_instruction.h"
#include "cpu/conditions.h"
#include "cpu/interpreter/arm_interpreter.h"
#include "cpu/thumb_equivalent.h"
#include "cpu/translator/x86_64_assembler.h"

namespace emu {

namespace {

using namespace x64;

// Epochs are unique across translators, so that a block translated by a
// translator since replaced is never taken for current.  0 is none: the
// epoch of a decoded block without a translation.
std::atomic<std::uint32_t> nextEpoch{1};
std::uint32_t newEpoch() {
    const std::uint32_t epoch = nextEpoch++;
    return epoch != 0 ? epoch : nextEpoch++;
}

constexpr Reg kState = rbx, kCode = r12, kCycles = r13, kRefillsDue = r14, kCount = rbp, kPages = r15;

// Which ARM condition codes hold, by the flags' nibble (N Z C V, N the
// nibble's bit 3).
std::uint32_t conditionMask(unsigned cond) {
    std::uint32_t mask = 0;
    for (std::uint32_t flags = 0; flags < 16; ++flags)
        if (conditionHolds(cond, flags << 28)) mask |= 1u << flags;
    return mask;
}

// The flags as bits of the CPSR's nibble, for what instructions set and
// read: N Z C V.
constexpr unsigned kFlagN = 8, kFlagZ = 4, kFlagC = 2, kFlagV = 1, kFlagsAll = 15;

// The flags condition `cond` reads (none for AL).
constexpr unsigned flagsRead(unsigned cond) {
    constexpr unsigned kByPair[8] = {
        kFlagZ, kFlagC, kFlagN, kFlagV, kFlagC | kFlagZ, kFlagN | kFlagV, kFlagN | kFlagZ | kFlagV, 0};
    return kByPair[(cond & 15) >> 1];
}

constexpr std::int32_t at32(std::size_t offset) { return static_cast<std::int32_t>(offset); }

// Where the state's fields lie, from the state's address (kState).
constexpr struct {
    std::int32_t r = at32(offsetof(ExecutionState, cpu) + offsetof(CpuState, r));
    std::int32_t pc = at32(offsetof(ExecutionState, cpu) + offsetof(CpuState, pc));
    std::int32_t cpsr = at32(offsetof(ExecutionState, cpu) + offsetof(CpuState, cpsr));
    std::int32_t cycles = at32(offsetof(ExecutionState, cycles));
    std::int32_t instructions = at32(offsetof(ExecutionState, instructions));
    std::int32_t charged = at32(offsetof(ExecutionState, chargedInstructions));
    std::int32_t refills = at32(offsetof(ExecutionState, refills));
    std::int32_t leaveBlock = at32(offsetof(ExecutionState, leaveBlock));
    std::int32_t watching = at32(offsetof(ExecutionState, watching));
    std::int32_t hostFlags = at32(offsetof(ExecutionState, hostFlags));
    std::int32_t runObserver = at32(offsetof(ExecutionState, runObserver));
    std::int32_t quietEpoch = at32(offsetof(ExecutionState, quietEpoch));
    // What a loop's round checks before it goes round again.
    std::int32_t hookCount = at32(offsetof(ExecutionState, hookCount));
    std::int32_t limit = at32(offsetof(ExecutionState, limit));
    std::int32_t cycleBound = at32(offsetof(ExecutionState, translatedCycleBound));
    std::int32_t instructionLimit = at32(offsetof(ExecutionState, translatedInstructionLimit));
} kField;

constexpr std::int32_t kPageWrite = at32(offsetof(HostPage, write));
constexpr std::int32_t kPageNonsequential = at32(offsetof(HostPage, nonsequential));
constexpr std::int32_t kPageSequential = at32(offsetof(HostPage, sequential));
// A page's entry is its number shifted by this.
constexpr std::uint8_t kPageEntryShift = std::countr_zero(sizeof(HostPage));
static_assert(std::has_single_bit(sizeof(HostPage)));

// The stack frame below the saved registers: six pushes and the return
// address, then these 40 bytes keep the handlers' calls 16-byte aligned.
// The first slot holds the instruction count at entry less the charged
// count then, whence the instructions run; the next two the limits that
// the rounds without checks compare with (Emitter::roundAgain).
constexpr std::int32_t kFrameBytes = 40;
constexpr Mem kEntryCount{rsp, 0};
constexpr Mem kRoundCountLimit{rsp, 8};
constexpr Mem kRoundCycleLimit{rsp, 16};
// Where the rounds without checks begin (CodeBuffer starts code on a
// 16-byte line).
constexpr std::size_t kLoopAlignment = 16;

// The ARM word a Thumb instruction's translation is emitted from, where it
// has one: its equivalent (thumb::translatedEquivalent), B and BL's halves,
// given as an ARM B and BL of offset 0 (the target is worked out from the
// Thumb words, Emitter::branchTarget).  Any other Thumb word calls its
// handler.
std::optional<std::uint32_t> thumbNativeWord(std::uint16_t op) {
    if ((op >> 11) == 0b11100) return std::uint32_t{arm::kAlways} << 28 | 0x0a000000u;  // format 18: B
    if ((op >> 12) == 0b1111) return std::uint32_t{arm::kAlways} << 28 | 0x0b000000u;   // format 19: BL's halves
    return thumb::translatedEquivalent(op);
}

// Thumb's BL: its first half, and the high part of the offset that half
// adds to its address + 4 (in LR).
bool isThumbLinkHigh(std::uint32_t op) { return (op >> 11) == 0b11110; }
std::uint32_t thumbLinkHigh(std::uint32_t op) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(op << 21) >> 9);
}

// What the exits of a block read, at translation, to go on in the
// translation of the next block: the core's blocks, whether the flat
// timing's cycles are charged, the translations' epoch and the offset of a
// translation's first instruction, past its prologue.
struct Chaining {
    BlockCache* blocks = nullptr;
    bool flat = false;
    std::uint32_t epoch = 0;
    std::int32_t entryOffset = 0;
};

// Emits one block: its instructions in order, then the exits and the slow
// paths out of line.
class Emitter {
public:
    Emitter(const ArmInterpreter& core, const HostPage* pages, DecodedBlock& block, const Chaining& chaining)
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
    static std::int32_t prologueBytes(const ArmInterpreter& core, const HostPage* pages) {
        DecodedBlock none;
        const Chaining chaining;
        Emitter e(core, pages, none, chaining);
        e.prologue();
        return static_cast<std::int32_t>(e.a_.size());
    }

    const std::vector<std::uint8_t>& emit() {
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

private:
    struct Deferred {
        enum Kind { Leave, Modified, Slow, Unchecked } kind;
        unsigned index;
        Label label;
        Label resume;  // for Slow: where the main line goes on
        // The fetches the main line charged ahead of the instruction's
        // (fetchGroups), taken back on the way out and charged again on
        // the way back.
        unsigned ahead = 0;
    };

    // Thumb instructions are 2 bytes and read PC as their address + 4.
    std::uint32_t width() const { return thumb_ ? 2 : 4; }
    std::uint32_t address(unsigned i) const { return (block_.tag & ~1u) + width() * i; }
    // The word of instruction `i` as decoded, and as emitted: a Thumb word's
    // ARM equivalent (thumbNativeWord), where it has one.
    std::uint32_t op(unsigned i) const { return block_.instructions[i].op; }
    std::optional<std::uint32_t> word(unsigned i) const {
        if (!thumb_) return op(i);
        return thumbNativeWord(static_cast<std::uint16_t>(op(i)));
    }
    // A block's tag, for the block of the same instruction set at `target`.
    std::uint32_t tagOf(std::uint32_t target) const { return DecodedBlock::tagOf(target, thumb_); }
    // Compares the instruction word at `code` with `expected` (x86 Z where equal).
    void compareWord(Mem code, std::uint32_t expected) {
        if (!thumb_) return a_.alu32(Alu::Cmp, code, expected);
        a_.movzx16(rax, code);
        a_.alu32(Alu::Cmp, rax, expected);
    }
    Mem reg(unsigned r) const { return Mem{kState, kField.r + static_cast<std::int32_t>(4 * r)}; }
    static Mem at(std::int32_t offset) { return Mem{kState, offset}; }

    // A slow path of the copy without checks goes on in the checked copy,
    // which compares the words after it: a handler may write code.
    Label defer(Deferred::Kind kind, unsigned index, Label resume = {}) {
        if (kind == Deferred::Slow && !checked_) resume = afterChecked_[index];
        const Label label = a_.newLabel();
        deferred_.push_back({kind, index, label, resume, ahead_});
        return label;
    }
    // The exit after instruction `index` left the block, shared by its paths.
    Label leaving(unsigned index) {
        for (const Deferred& d : deferred_)
            if (d.kind == Deferred::Leave && d.index == index) return d.label;
        return defer(Deferred::Leave, index);
    }

    void prologue() {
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
    void addRefillsDue(Reg scratch) {
        if (!fastRounds_) return;
        a_.mov64(scratch, at(kField.refills));
        a_.alu64(Alu::Add, scratch, kRefillsDue);
        a_.mov64(at(kField.refills), scratch);
        a_.alu32(Alu::Xor, kRefillsDue, kRefillsDue);
    }

    // Returns the instructions run up to the round's start + `ran` (the
    // count gone on since entry, less what handlers charged), with the
    // instruction count at the round's start + `counted`.
    void epilogue(unsigned counted, unsigned ran) {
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

    void exitAtEnd() {
        chainTo(address(block_.count), block_.count);
        if (dirtyAtEnd_) flagsToCpsr();
        a_.mov32(at(kField.pc), address(block_.count));
        epilogue(block_.count, block_.count);
    }
    // The instruction left the block: the core counts it once it has taken
    // a data abort the instruction may have raised.
    void exitLeaving(unsigned index) { epilogue(index, index + 1); }
    // The word at `index` is not what was translated: the block ends before
    // it, its translation dropped, and the rest is decoded again when run.
    void exitModified(unsigned index) {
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
    void callHandler(unsigned index, bool dirty) {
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

    void instruction(unsigned i) {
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
    std::vector<unsigned> fetchGroups() const {
        std::vector<unsigned> end(block_.count);
        for (unsigned i = block_.count; i-- > 0;) {
            const bool last = i + 1 == block_.count || !fetchesRunOn(i) || !steps_[i + 1].comparedAhead;
            end[i] = last ? i : end[i + 1];
        }
        return end;
    }
    bool fetchesRunOn(unsigned i) const {
        const std::optional<std::uint32_t> native = word(i);
        const NativeForm* form = native ? nativeForm(*native) : nullptr;
        if (!form) return false;
        if (form->emit == &Emitter::blockTransfer) {
            const arm::BlockTransfer w{*native};
            return !(w.load() && w.list() & 0x8000);
        }
        return form->emit == &Emitter::dataProcessing || form->emit == &Emitter::singleTransfer;
    }
    bool groupHead(unsigned i) const { return i == 0 || groupEnd_[i - 1] == i - 1; }
    // Adds to (or takes from) the cycle count `n` sequential fetches.
    void chargeFetches(Alu op, unsigned n) {
        if (n * fetch_ != 0) a_.alu64(op, kCycles, static_cast<std::int32_t>(n * fetch_));
    }
    void chargeCycles(unsigned n) {
        if (n != 0) a_.alu64(Alu::Add, kCycles, static_cast<std::int32_t>(n));
    }

    // B (not BL) back to the block's first instruction: a round again.
    bool selfBranch(unsigned i) const {
        const std::optional<std::uint32_t> native = word(i);
        return native && nativeForm(*native) && arm::isBranch(*native) && !arm::Branch{*native}.link() &&
               branchTarget(i) == address(0);
    }
    unsigned countSelfBranches() const {
        unsigned n = 0;
        for (unsigned i = 0; i < block_.count; ++i) n += selfBranch(i);
        return n;
    }
    // The instructions up to the last branch back to the start, which a
    // round runs at most.
    unsigned roundLength() const {
        for (unsigned i = block_.count; i > 0; --i)
            if (selfBranch(i - 1)) return i;
        return 0;
    }
    // Whether the first `n` instructions have a native form, so that a
    // round calls handlers only on slow paths.
    bool allNative(unsigned n) const {
        for (unsigned i = 0; i < n; ++i) {
            const std::optional<std::uint32_t> native = word(i);
            if (!native || !nativeForm(*native)) return false;
        }
        return true;
    }

    // Whether the x86 flags still hold those of the instruction just before
    // (data processing with S that always runs): none; a logical one's
    // (x86 has its N and Z only); a shift's (N Z C, shiftSetsFlags); an
    // adder's; a subtracter's (x86's C the ARM C inverted).
    enum class HostFlags : std::uint8_t { None, Logical, Shifter, Adder, Subtracter };

    // The x86 condition that is ARM condition `cond` on such flags, where
    // one is.
    static std::optional<Cond> hostCondition(unsigned cond, HostFlags host) {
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
    void skipUnless(unsigned cond, Label skip, HostFlags host) {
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

    // The flags live in the state's hostFlags while host code runs, a byte
    // each, and go to the CPSR where code outside reads it.  The byte of
    // flag `f` (kFlagN ... kFlagV):
    static Mem flag(unsigned f) { return at(kField.hostFlags + std::countr_zero(f)); }
    // The bytes (V C Z N, each 0 or 1) as a word times this put each flag
    // at its CPSR bit (V 28, C 29, Z 30, N 31), the other bits of the
    // products below bit 28, each on a bit of its own.
    static constexpr std::uint32_t kBytesToNzcv = 1u << 28 | 1u << 21 | 1u << 14 | 1u << 7;
    // The CPSR's nibble times this puts its bits 0-3 at bits 0, 8, 16 and
    // 24, the other bits of the products on none of those.
    static constexpr std::uint32_t kNzcvToBytes = 1u | 1u << 7 | 1u << 14 | 1u << 21;

    // ecx <- the CPSR with its flags from their bytes.
    void exactCpsr() {
        a_.imul32(rax, at(kField.hostFlags), kBytesToNzcv);
        a_.alu32(Alu::And, rax, 0xf0000000u);
        a_.mov32(rcx, at(kField.cpsr));
        a_.alu32(Alu::And, rcx, 0x0fffffffu);
        a_.alu32(Alu::Or, rcx, rax);
    }
    void flagsToCpsr() {
        exactCpsr();
        a_.mov32(at(kField.cpsr), rcx);
    }
    void cpsrToFlags() {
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
    bool keepsFlags(unsigned i) const {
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
    void checkWord(unsigned i, Label differs) {
        compareWord(Mem{kCode, static_cast<std::int32_t>(width() * i)}, op(i));
        a_.jcc(Cond::NZ, differs);
    }

    // What the pre-pass works out for each instruction.
    struct Step {
        // Its word compared at the start of its run (below), not its own.
        bool comparedAhead = false;
        // At a run's start: the last instruction whose word it compares.
        unsigned runEnd = 0;
        // The flags that a later reader still needs from what it sets.
        unsigned live = kFlagsAll;
        // Where it starts, the flag bytes may differ from the CPSR's flags.
        bool dirty = true;
    };

    // Whether instruction `i` runs natively and can neither write memory
    // nor call its handler: nothing it does can change the words after it.
    bool writesNothing(unsigned i) const {
        const std::optional<std::uint32_t> native = word(i);
        const NativeForm* form = native ? nativeForm(*native) : nullptr;
        return form && form->emit == &Emitter::dataProcessing;
    }

    // The flags a native data-processing word sets where it runs.
    static unsigned flagsSet(arm::DataProcessing w) {
        if (!w.setsFlags()) return 0;
        if (!arm::isLogical(w.opcode())) return kFlagsAll;
        const bool carry = (w.immediate() && w.immediateRotates()) || carriesShifterOut(w);
        return kFlagN | kFlagZ | (carry ? kFlagC : 0);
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
    void plan() {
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
    void compareAhead(unsigned s) {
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
    void runHandled(unsigned s) {
        const unsigned e = steps_[s].runEnd;
        for (unsigned j = s; j <= e; ++j) {
            if (j > s) checkWord(j, defer(Deferred::Modified, j));
            chargeFetches(Alu::Add, 1);
            callHandler(j, j == s && steps_[s].dirty);
        }
        a_.jmp(start_[e + 1]);
    }

    // One row per form that runs natively: whether a word is of the form,
    // and its emitter (`next` the label after the instruction).  Every
    // other word calls its handler, as does a native form's slow path (a
    // conditional one checks its condition again, which still holds).
    struct NativeForm {
        bool (*covers)(std::uint32_t word);
        void (Emitter::*emit)(unsigned index, Label next);
    };
    static const NativeForm kNativeForms[];
    static const NativeForm* nativeForm(std::uint32_t word);

    // The forms whose emitters keep the flags in the bytes; any other reads
    // and writes the CPSR.
    static bool keepsFlagBytes(const NativeForm* form) {
        return form->emit == &Emitter::dataProcessing || form->emit == &Emitter::singleTransfer ||
               form->emit == &Emitter::blockTransfer || form->emit == &Emitter::branch ||
               form->emit == &Emitter::halfwordTransfer || form->emit == &Emitter::multiply ||
               form->emit == &Emitter::branchExchange || form->emit == &Emitter::statusRead;
    }

    static bool nativeDataProcessing(std::uint32_t word) {
        const arm::DataProcessing w{word};
        if (w.group() != arm::kDataProcessingRegister && w.group() != arm::kDataProcessingImmediate) return false;
        const arm::Opcode opcode = w.opcode();
        if (arm::isTest(opcode) && !w.setsFlags()) return false;  // MRS, MSR, BX and the rest of that space
        if (w.rd() == arm::kPc) return false;
        if (w.immediate() || !w.shiftByRegister()) return true;
        // A register shifted by a register, not of PC (read 12 ahead); not a
        // multiply or transfer of this space.
        return !w.bit(7) && w.rn() != arm::kPc && w.rm() != arm::kPc && w.rs() != arm::kPc;
    }

    // Whether a logical instruction with S takes C from the shifter's carry
    // out of a register shifted: by a register, or by an immediate but LSL
    // #0 (which keeps C).
    static bool carriesShifterOut(arm::DataProcessing w) {
        return w.setsFlags() && arm::isLogical(w.opcode()) && !w.immediate() &&
               (w.shiftByRegister() || w.shiftAmount() != 0 || w.shiftType() != alu::kLsl);
    }

    // Whether a native data-processing word reads C: ADC, SBC and RSC, RRX,
    // and a logical one with S by a register, which keeps C where the
    // amount is 0.
    static bool readsCarry(arm::DataProcessing w) {
        if (arm::usesCarry(w.opcode())) return true;
        if (w.immediate()) return false;
        if (w.shiftByRegister()) return carriesShifterOut(w);
        return w.shiftType() == alu::kRor && w.shiftAmount() == 0;
    }

    static bool nativeSingleTransfer(std::uint32_t word) {
        const arm::SingleTransfer w{word};
        if (w.group() != arm::kTransferImmediate && w.group() != arm::kTransferRegister) return false;
        // PC as the base only as an offset's (a literal load).
        if (w.rd() == arm::kPc || (w.rn() == arm::kPc && (!w.preIndexed() || w.writeBack()))) return false;
        return !w.registerOffset() || (!w.shiftByRegister() && w.rm() != arm::kPc && w.plainShift());
    }

    // MRS of the CPSR, not into PC.
    static bool nativeStatusRead(std::uint32_t word) {
        return (word & 0x0fff0fff) == 0x010f0000 && arm::Instruction{word}.rd() != arm::kPc;
    }

    // MUL and MLA, and UMULL, SMULL, UMLAL and SMLAL, without S; no
    // register of theirs PC.
    static bool nativeMultiply(std::uint32_t word) {
        const arm::Multiply w{word};
        if (w.group() != arm::kDataProcessingRegister || (word & 0xf0) != 0x90 || w.bit(20)) return false;
        const bool single = ((word >> 22) & 0x3f) == 0, wide = ((word >> 23) & 0x1f) == 1;
        if (!single && !wide) return false;
        for (unsigned r : {w.rn(), w.rs(), w.rm()})
            if (r == arm::kPc) return false;
        return (single && !w.bit(21)) || w.rd() != arm::kPc;
    }

    // MULS and MLAS; no register of theirs PC.
    static bool nativeMultiplySettingFlags(std::uint32_t word) {
        return ((word >> 22) & 0x3f) == 0 && (word & 0xf0) == 0x90 && arm::Instruction{word}.bit(20) &&
               nativeMultiply(word & ~(1u << 20));
    }

    // LDRH, STRH, LDRSB and LDRSH, not into PC; PC as the base of a
    // literal load only, not as the offset.
    static bool nativeHalfwordTransfer(std::uint32_t word) {
        const arm::HalfwordTransfer w{word};
        if (w.group() != arm::kDataProcessingRegister || (word & 0x90) != 0x90 || w.sh() == 0) return false;
        if (!w.load() && w.sh() != 1) return false;  // LDRD and STRD come with ARMv5TE
        if (w.rd() == arm::kPc || (w.rn() == arm::kPc && (!w.preIndexed() || w.writeBack()))) return false;
        return w.immediateOffset() || w.rm() != arm::kPc;
    }

    // Lists without the user bank (or a return from an exception), from a
    // base in a register.
    static bool nativeBlockTransfer(std::uint32_t word) {
        const arm::BlockTransfer w{word};
        return w.group() == arm::kBlockTransfer && w.rn() != arm::kPc && w.list() != 0 && !w.userBank();
    }

    static bool nativeBranch(std::uint32_t word) { return arm::isBranch(word); }

    // BX from a register other than PC.
    static bool nativeBranchExchange(std::uint32_t word) {
        return (word & 0x0ffffff0) == 0x012fff10 && arm::Instruction{word}.rm() != arm::kPc;
    }

    // Register `r` as instruction `i` reads it: PC reads as its address + 8
    // (Thumb's, which only the loads and ADD from PC read, as its address +
    // 4 with bit 1 clear).
    void readRegister(Reg dst, unsigned r, unsigned i) {
        if (r == 15)
            a_.mov32(dst, thumb_ ? (address(i) + 4) & ~3u : address(i) + 8);
        else
            a_.mov32(dst, reg(r));
    }

    // `dst` shifted as an operand's register by an immediate (not RRX nor
    // a shift by 32).
    void shiftByImmediate(Reg dst, arm::Instruction w) {
        static constexpr Shift kShifts[4] = {Shift::Shl, Shift::Shr, Shift::Sar, Shift::Ror};
        const unsigned amount = w.shiftAmount();
        if (amount != 0) a_.shift32(kShifts[w.shiftType()], dst, static_cast<std::uint8_t>(amount));
    }

    // ecx <- Rm shifted by Rs's low byte as the ARM shifter does (by 32 or
    // more: LSL and LSR give 0, ASR the sign, ROR by the amount's low five
    // bits), and the shift's internal cycle charged.
    void shiftByRegister(arm::Instruction w) {
        chargeCycles(costs_.internal());
        a_.mov32(rdx, reg(w.rm()));
        a_.mov32(rcx, reg(w.rs()));
        a_.alu32(Alu::And, rcx, 0xff);
        const Label within = a_.newLabel(), done = a_.newLabel();
        switch (w.shiftType()) {
            case alu::kLsl:
            case alu::kLsr:
                a_.alu32(Alu::Cmp, rcx, 32);
                a_.jcc(Cond::C, within);
                a_.mov32(rdx, 0u);
                a_.jmp(done);
                a_.bind(within);
                a_.shift32(w.shiftType() == alu::kLsl ? Shift::Shl : Shift::Shr, rdx);
                a_.bind(done);
                break;
            case alu::kAsr:  // by 32 or more as by 31
                a_.alu32(Alu::Cmp, rcx, 31);
                a_.jcc(Cond::BE, within);
                a_.mov32(rcx, 31u);
                a_.bind(within);
                a_.shift32(Shift::Sar, rdx);
                break;
            default: a_.shift32(Shift::Ror, rdx); break;
        }
        a_.mov32(rcx, rdx);
    }

    // ecx <- Rm shifted by Rs's low byte and r9 <- the shifter's carry out
    // (0 or 1), and the shift's internal cycle charged.  By 0: Rm, and C as
    // it is.  LSL, LSR and ASR by 1 to 32 as 64-bit host shifts, whose
    // bit 32 (LSL) or last bit out (LSR and ASR, by one less, then one more)
    // is the carry, beyond 32 as by 33 (LSL, LSR: 0, carry 0) or 32 (ASR);
    // ROR by the amount's low five bits, the carry the result's bit 31.
    void shiftByRegisterWithCarry(arm::Instruction w) {
        chargeCycles(costs_.internal());
        a_.movzx8(r9, flag(kFlagC));
        a_.mov32(rdx, reg(w.rm()));
        a_.mov32(rcx, reg(w.rs()));
        a_.alu32(Alu::And, rcx, 0xff);
        const Label done = a_.newLabel(), within = a_.newLabel();
        a_.test32(rcx, rcx);
        a_.jcc(Cond::Z, done);
        const auto clamp = [&](std::uint32_t most) {
            a_.alu32(Alu::Cmp, rcx, most);
            a_.jcc(Cond::BE, within);
            a_.mov32(rcx, most);
            a_.bind(within);
        };
        const auto lastOut = [&](Shift shift) {  // by one less, bit 0 out, then by one more
            a_.alu32(Alu::Sub, rcx, 1);
            a_.shift64(shift, rdx);
            a_.mov32(r9, rdx);
            a_.alu32(Alu::And, r9, 1);
            a_.shift64(shift, rdx, 1);
        };
        switch (w.shiftType()) {
            case alu::kLsl:
                clamp(33);
                a_.shift64(Shift::Shl, rdx);
                a_.mov64(r9, rdx);
                a_.shift64(Shift::Shr, r9, 32);
                a_.alu32(Alu::And, r9, 1);
                break;
            case alu::kLsr:
                clamp(33);
                lastOut(Shift::Shr);
                break;
            case alu::kAsr:
                a_.movsxd64(rdx, rdx);
                clamp(32);
                lastOut(Shift::Sar);
                break;
            default:
                a_.shift32(Shift::Ror, rdx);
                a_.mov32(r9, rdx);
                a_.shift32(Shift::Shr, r9, 31);
                break;
        }
        a_.bind(done);
        a_.mov32(rcx, rdx);
    }

    // ecx, Rm, shifted as an immediate amount of 0 says: LSR and ASR by 32,
    // and RRX (C in at bit 31); r9 <- the carry out where `carry`.
    void shiftBy32OrExtended(arm::Instruction w, bool carry) {
        if (carry) a_.mov32(r9, rcx);
        if (w.shiftType() == alu::kRor) {
            if (carry) a_.alu32(Alu::And, r9, 1);
            a_.movzx8(rdx, flag(kFlagC));
            a_.shift32(Shift::Shl, rdx, 31);
            a_.shift32(Shift::Shr, rcx, 1);
            a_.alu32(Alu::Or, rcx, rdx);
            return;
        }
        if (carry) a_.shift32(Shift::Shr, r9, 31);
        if (w.shiftType() == alu::kAsr)
            a_.shift32(Shift::Sar, rcx, 31);
        else
            a_.mov32(rcx, 0u);
    }

    // The second operand into ecx (a register, shifted) or an immediate.
    // Returns whether an immediate, then in `imm`.
    bool operand(unsigned i, std::uint32_t& imm) {
        const arm::DataProcessing w{*word(i)};
        if (w.immediate()) {
            imm = w.rotatedImmediate();
            return true;
        }
        const bool carry = carriesShifterOut(w);
        if (w.shiftByRegister()) {
            if (carry)
                shiftByRegisterWithCarry(w);
            else
                shiftByRegister(w);
            return false;
        }
        readRegister(rcx, w.rm(), i);
        if (!w.plainShift()) {
            shiftBy32OrExtended(w, carry);
            return false;
        }
        if (carry) a_.alu32(Alu::Xor, r9, r9);
        shiftByImmediate(rcx, w);
        // x86's last bit shifted out (rotated, the result's bit 31) is the
        // ARM shifter's carry for LSL, LSR, ASR and ROR by 1 to 31.
        if (carry) a_.setcc(Cond::C, r9);
        return false;
    }

    // rax <- rn op operand, the operand in ecx or `imm` (x86 flags as the
    // ARM adder's, or by the result but for MOV and MVN); returns whether
    // their C is a borrow, the ARM C inverted.
    bool operate(arm::Opcode opcode, bool immediate, std::uint32_t imm) {
        using enum arm::Opcode;
        const auto apply = [&](Alu alu) {
            if (immediate)
                a_.alu32(alu, rax, imm);
            else
                a_.alu32(alu, rax, rcx);
        };
        bool borrow = false;
        switch (opcode) {
            case And:
            case Tst: apply(Alu::And); break;
            case Eor:
            case Teq: apply(Alu::Xor); break;
            case Sub:
            case Cmp:
                apply(Alu::Sub);
                borrow = true;
                break;
            case Rsb:  // operand - rn
                if (immediate) a_.mov32(rcx, imm);
                a_.alu32(Alu::Sub, rcx, rax);
                a_.mov32(rax, rcx);
                borrow = true;
                break;
            case Add:
            case Cmn: apply(Alu::Add); break;
            case Orr: apply(Alu::Or); break;
            case Mov:
                if (immediate)
                    a_.mov32(rax, imm);
                else
                    a_.mov32(rax, rcx);
                break;
            case Bic:
                if (immediate) {
                    a_.alu32(Alu::And, rax, ~imm);
                } else {
                    a_.not32(rcx);
                    a_.alu32(Alu::And, rax, rcx);
                }
                break;
            case Mvn:
                if (immediate) {
                    a_.mov32(rax, ~imm);
                } else {
                    a_.mov32(rax, rcx);
                    a_.not32(rax);
                }
                break;
            case Adc:
                carryIn(false);
                apply(Alu::Adc);
                break;
            case Sbc:  // rn - operand - (1 - C): x86's borrow is the ARM C inverted
                carryIn(true);
                apply(Alu::Sbb);
                borrow = true;
                break;
            case Rsc:
                if (immediate) a_.mov32(rcx, imm);
                carryIn(true);
                a_.alu32(Alu::Sbb, rcx, rax);
                a_.mov32(rax, rcx);
                borrow = true;
                break;
        }
        return borrow;
    }

    // x86's CF <- the flag byte of C, or C inverted where `inverted`.
    void carryIn(bool inverted) {
        a_.movzx8(rdx, flag(kFlagC));
        if (inverted)
            a_.alu32(Alu::Cmp, rdx, 1);  // below 1: C clear
        else
            a_.alu32(Alu::Add, rdx, ~0u);  // carries out of 0xffffffff: C set
    }

    void dataProcessing(unsigned i, Label) {
        const arm::DataProcessing w{*word(i)};
        const arm::Opcode opcode = w.opcode();
        std::uint32_t imm = 0;
        const bool immediate = operand(i, imm);
        if (arm::readsRn(opcode)) readRegister(rax, w.rn(), i);
        const bool borrow = operate(opcode, immediate, imm);
        // Flags that no later reader needs before they are set again are
        // not worked out.
        const unsigned live = steps_[i].live & flagsSet(w);
        // MOV and MVN have no x86 flags of their own but a shift's.
        const bool byTest = opcode == arm::Opcode::Mvn || (opcode == arm::Opcode::Mov && !shiftSetsFlags(w));
        if (arm::isLogical(opcode))
            flagsOfLogical(live, byTest, immediate, imm >> 31);
        else
            flagsOfArithmetic(live, borrow);
        if (!arm::isTest(opcode)) a_.mov32(reg(w.rd()), rax);
        // The next instruction may read the flags as x86's (where a test
        // set them, only where N or Z is live).
        if (w.setsFlags() && w.condition() == arm::kAlways && (!byTest || live & (kFlagN | kFlagZ)))
            hostFlags_ = !arm::isLogical(opcode) ? (borrow ? HostFlags::Subtracter : HostFlags::Adder)
                         : shiftSetsFlags(w)     ? HostFlags::Shifter
                                                 : HostFlags::Logical;
    }

    // Whether the x86 flags of a MOV with S are the ARM N Z C: a register
    // shifted by LSL, LSR or ASR by 1 to 31, whose host shift sets them
    // (ROR sets no N or Z), and nothing after it changes them.
    static bool shiftSetsFlags(arm::DataProcessing w) {
        return w.opcode() == arm::Opcode::Mov && carriesShifterOut(w) && !w.shiftByRegister() && w.shiftAmount() != 0 &&
               w.shiftType() != alu::kRor;
    }

    // The `live` ones of N Z C V into their bytes from the x86 flags of the
    // operation just done (C inverted where a `borrow`).
    void flagsOfArithmetic(unsigned live, bool borrow) {
        if (live & kFlagN) a_.setcc(Cond::S, flag(kFlagN));
        if (live & kFlagZ) a_.setcc(Cond::Z, flag(kFlagZ));
        if (live & kFlagC) a_.setcc(borrow ? Cond::NC : Cond::C, flag(kFlagC));
        if (live & kFlagV) a_.setcc(Cond::O, flag(kFlagV));
    }

    // The `live` ones of N and Z from the result in eax (by the x86 flags
    // of the operation, or `byTest`), and C: a rotated immediate's bit 31
    // (`immediateCarry`), or the shifter's in r9.
    void flagsOfLogical(unsigned live, bool byTest, bool immediate, bool immediateCarry) {
        if (live & (kFlagN | kFlagZ) && byTest) a_.test32(rax, rax);
        if (live & kFlagN) a_.setcc(Cond::S, flag(kFlagN));
        if (live & kFlagZ) a_.setcc(Cond::Z, flag(kFlagZ));
        if (!(live & kFlagC)) return;
        if (immediate)
            a_.mov8(flag(kFlagC), immediateCarry ? 1 : 0);
        else
            a_.mov8(flag(kFlagC), r9);
    }

    // LDR, STR, LDRB and STRB with an immediate offset or a register
    // shifted by an immediate, on host memory.
    void singleTransfer(unsigned i, Label next) {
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

    // MUL and MLA (the result left in eax), UMULL, SMULL, UMLAL and SMLAL,
    // with the internal cycles the multiplier's bytes take as the data
    // sheet gives them (alu::multiplyCycles), one more for a long one and
    // one more to accumulate.
    void multiply(unsigned i, Label) {
        const arm::Multiply w{*word(i)};
        const bool accumulate = w.bit(21), wide = w.bit(23), isSigned = !wide || w.bit(22);
        multiplyCycles(w.rs(), isSigned, (wide ? 1 : 0) + (accumulate ? 1 : 0));
        if (!wide) {
            a_.mov32(rax, reg(w.rm()));
            a_.mov32(rcx, reg(w.rs()));
            a_.imul32(rax, rcx);
            if (accumulate) {
                a_.mov32(rcx, reg(w.addend()));
                a_.alu32(Alu::Add, rax, rcx);
            }
            a_.mov32(reg(w.destination()), rax);
            return;
        }
        const auto load = [&](Reg dst, unsigned r) {
            a_.mov32(dst, reg(r));
            if (isSigned) a_.movsxd64(dst, dst);
        };
        load(rax, w.rm());
        load(rcx, w.rs());
        a_.imul64(rax, rcx);
        if (accumulate) {
            a_.mov32(rdx, reg(w.destinationHigh()));
            a_.shift64(Shift::Shl, rdx, 32);
            a_.mov32(rcx, reg(w.destinationLow()));
            a_.alu64(Alu::Or, rdx, rcx);
            a_.alu64(Alu::Add, rax, rdx);
        }
        a_.mov32(reg(w.destinationLow()), rax);
        a_.shift64(Shift::Shr, rax, 32);
        a_.mov32(reg(w.destinationHigh()), rax);
    }

    // MRS of the CPSR: its flags from their bytes, the rest as it is.
    void statusRead(unsigned i, Label) {
        exactCpsr();
        a_.mov32(reg(arm::Instruction{*word(i)}.rd()), rcx);
    }

    // MULS and MLAS, on the exact CPSR: N and Z from the result, C and V
    // kept.
    void multiplySettingFlags(unsigned i, Label next) {
        multiply(i, next);
        a_.mov32(rdx, rax);
        a_.alu32(Alu::And, rdx, kCpsrN);
        a_.alu32(Alu::Xor, rcx, rcx);
        a_.test32(rax, rax);
        a_.setcc(Cond::Z, rcx);
        a_.shift32(Shift::Shl, rcx, 30);
        a_.alu32(Alu::Or, rdx, rcx);
        a_.mov32(rcx, at(kField.cpsr));
        a_.alu32(Alu::And, rcx, ~(kCpsrN | kCpsrZ));
        a_.alu32(Alu::Or, rcx, rdx);
        a_.mov32(at(kField.cpsr), rcx);
    }

    // Charges the internal cycles of a multiply by register `rs`: 1 to 4
    // by how many of its top bytes are all 0 (or all 1, where
    // `isSigned`), and `more`.
    void multiplyCycles(unsigned rs, bool isSigned, unsigned more) {
        a_.mov32(rdx, reg(rs));
        if (isSigned) {  // the bits equal to bit 31 cleared
            a_.mov32(rcx, rdx);
            a_.shift32(Shift::Sar, rcx, 31);
            a_.alu32(Alu::Xor, rdx, rcx);
        }
        // 1, and 1 more for each of 2^8, 2^16 and 2^24 it is not below.
        a_.mov32(rcx, 1 + more);
        for (std::uint32_t bound : {1u << 8, 1u << 16, 1u << 24}) {
            a_.alu32(Alu::Cmp, rdx, bound);
            a_.alu32(Alu::Sbb, rcx, ~0u);
        }
        if (costs_.internal() != 0) {
            a_.imul32(rcx, rcx, costs_.internal());
            a_.alu64(Alu::Add, kCycles, rcx);
        }
    }

    // LDRH, STRH, LDRSB and LDRSH with an immediate or a register offset,
    // on host memory; an LDRH or LDRSH of an odd address (a rotated
    // halfword, a signed byte) is the handler's.
    void halfwordTransfer(unsigned i, Label next) {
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
    void hostPage(Reg address, bool load, Label slow, std::uint32_t bytes = 4) {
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
    void chargeAccess(Reg address, unsigned width, unsigned nonsequential, unsigned sequential) {
        if (uniformCost(width)) return chargePageAccess(width, nonsequential, sequential);
        a_.mov32(rcx, address);
        a_.shift32(Shift::Shr, rcx, ArmInterpreter::kPageBits);
        a_.shift32(Shift::Shl, rcx, kPageEntryShift);
        chargePageAccess(width, nonsequential, sequential);
    }
    // The same at the page whose entry hostPage left in rcx: read from the
    // entry, or a constant where every bank costs the same (as with the
    // flat timing, which charges no access).
    void chargePageAccess(unsigned width, unsigned nonsequential, unsigned sequential) {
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
    bool uniformCost(unsigned width) const {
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
    void blockTransfer(unsigned i, Label next) {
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
    void listMemory(arm::BlockTransfer w, std::int32_t bytes, Label slow) {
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
    void moveList(unsigned i, arm::BlockTransfer w, std::int32_t bytes) {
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

    // B and BL: the refill's cycles, then round again (a B to the block's
    // start), on in the next block's translation, or PC to the target and
    // out of the block.  A short branch back is the handler's where the
    // loop observer listens, as it hears of those, unless it said it need
    // not (quietUnless).
    void branch(unsigned i, Label next) {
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
    void branchExchange(unsigned i, Label) {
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
    bool thumbLinkBranches(unsigned i, Label next) {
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
    std::uint32_t branchTarget(unsigned i) const {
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
    void roundAgain(unsigned ran) {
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
    void quietUnless(std::uint32_t from, std::uint32_t target, Label told) {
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
    void chainTo(std::uint32_t target, unsigned ran) {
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
    void chainToRegister(Reg target, unsigned ran) {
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
    std::uint64_t epochAndTag(std::uint32_t tag) const {
        static_assert(offsetof(DecodedBlock, translationEpoch) == offsetof(DecodedBlock, tag) + 4);
        return std::uint64_t{c_.epoch} << 32 | tag;
    }

    // The checks and the jump of a chained exit, the slot in rcx, the
    // target's host code in rdi and its epochAndTag in r9: to `no` where
    // they fail.  A slot of this epoch has a translation (translationEpoch).
    void chainFromSlot(unsigned ran, Label no) {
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

    static constexpr Reg kSaved[] = {rbx, rbp, r12, r13, r14, r15};

    const ArmInterpreter& core_;
    const HostPage* pages_;
    DecodedBlock& block_;
    const Chaining& c_;
    const bool thumb_;
    Assembler a_;
    Label first_ = a_.newLabel();  // the first instruction's work, after its fetch's check
    std::vector<Deferred> deferred_;
    std::vector<Step> steps_;
    std::vector<Label> start_;  // each instruction's code, and the block's end
    bool dirtyAtEnd_ = true;
    // A loop of one block whose round's instructions are all native goes
    // round in a second copy of them without word checks (roundAgain),
    // which goes on in the checked copy past the last branch back; the
    // copy being emitted, and where each of the checked copy's ends.
    const unsigned selfBranches_;
    const unsigned roundLength_;
    const bool fastRounds_;
    bool checked_ = true;
    Label fastFirst_ = a_.newLabel();
    std::vector<Label> afterChecked_;
    std::vector<unsigned> groupEnd_;
    unsigned ahead_ = 0;  // fetches charged ahead where a way out is deferred
    // The charged timing, as translated (a change drops every translation):
    // a sequential fetch of the block's code with the flat timing's charge,
    // and what a nonsequential one costs more.
    const MemoryTiming& costs_;
    const unsigned fetch_;
    const unsigned fetchPenalty_;
    HostFlags hostFlags_ = HostFlags::None;  // after data processing with S
};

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

}  // namespace

BlockTranslator::BlockTranslator(ArmInterpreter& core, const HostPage* pages, BlockCache& blocks,
                                 std::size_t bufferBytes)
    : core_(core),
      pages_(pages),
      blocks_(blocks),
      buffer_(hostSupported() ? bufferBytes : 0),
      epoch_(newEpoch()),
      entryOffset_(Emitter::prologueBytes(core, pages)) {}

BlockTranslator::~BlockTranslator() = default;

// The emitted code follows the System V calling convention of x86-64 Linux
// and macOS.
bool BlockTranslator::hostSupported() {
#if defined(__x86_64__) && (defined(__linux__) || defined(__APPLE__))
    return true;
#else
    return false;
#endif
}

void BlockTranslator::dropAll() {
    buffer_.reset();
    epoch_ = newEpoch();
}

// The code is emitted for the epoch it is appended in: its exits go on only
// in translations of that epoch.
TranslatedBlock BlockTranslator::translate(DecodedBlock& block, bool flat) {
    if (!buffer_.usable()) return nullptr;
    Chaining chaining{&blocks_, flat, 0, entryOffset_};
    for (bool again : {false, true}) {
        chaining.epoch = epoch_;
        const std::uint8_t* entry = buffer_.append(Emitter(core_, pages_, block, chaining).emit());
        if (entry) return reinterpret_cast<TranslatedBlock>(const_cast<std::uint8_t*>(entry));
        if (again) break;
        dropAll();
    }
    return nullptr;
}

}  // namespace emu
