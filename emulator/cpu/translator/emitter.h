// The emitter of one translated block (BlockTranslator), private to the
// translator: the class, the state's layout as host code reads it, and the
// helpers its files share.  Its members are defined by concern in
// emitter.cpp, emit_data_processing.cpp, emit_transfers.cpp,
// emit_multiply.cpp and emit_branches.cpp.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cpu/arm_instruction.h"
#include "cpu/interpreter/arm_interpreter.h"
#include "cpu/thumb_equivalent.h"
#include "cpu/translator/block_translator.h"
#include "cpu/translator/x86_64_assembler.h"

namespace emu::detail {

using namespace x64;

constexpr Reg kState = rbx, kCode = r12, kCycles = r13, kRefillsDue = r14, kCount = rbp, kPages = r15;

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
inline std::optional<std::uint32_t> thumbNativeWord(std::uint16_t op) {
    if ((op >> 11) == 0b11100) return std::uint32_t{arm::kAlways} << 28 | 0x0a000000u;  // format 18: B
    if ((op >> 12) == 0b1111) return std::uint32_t{arm::kAlways} << 28 | 0x0b000000u;   // format 19: BL's halves
    return thumb::translatedEquivalent(op);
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
    Emitter(const ArmInterpreter& core, const HostPage* pages, DecodedBlock& block, const Chaining& chaining);
    static std::int32_t prologueBytes(const ArmInterpreter& core, const HostPage* pages);
    const std::vector<std::uint8_t>& emit();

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
    Mem reg(unsigned r) const { return Mem{kState, kField.r + static_cast<std::int32_t>(4 * r)}; }
    static Mem at(std::int32_t offset) { return Mem{kState, offset}; }

    // Whether the x86 flags still hold those of the instruction just before
    // (data processing with S that always runs): none; a logical one's
    // (x86 has its N and Z only); a shift's (N Z C, shiftSetsFlags); an
    // adder's; a subtracter's (x86's C the ARM C inverted).
    enum class HostFlags : std::uint8_t { None, Logical, Shifter, Adder, Subtracter };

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

    // emitter.cpp: the plan, the prologue, the exits, handler calls, the dispatch and the flag bytes
    void compareWord(Mem code, std::uint32_t expected);
    Label defer(Deferred::Kind kind, unsigned index, Label resume = {});
    Label leaving(unsigned index);
    void prologue();
    void addRefillsDue(Reg scratch);
    void epilogue(unsigned counted, unsigned ran);
    void exitAtEnd();
    void exitLeaving(unsigned index);
    void exitModified(unsigned index);
    void callHandler(unsigned index, bool dirty);
    void instruction(unsigned i);
    std::vector<unsigned> fetchGroups() const;
    bool fetchesRunOn(unsigned i) const;
    bool groupHead(unsigned i) const;
    void chargeFetches(Alu op, unsigned n);
    void chargeCycles(unsigned n);
    static std::optional<Cond> hostCondition(unsigned cond, HostFlags host);
    void skipUnless(unsigned cond, Label skip, HostFlags host);
    void exactCpsr();
    void flagsToCpsr();
    void cpsrToFlags();
    bool keepsFlags(unsigned i) const;
    void checkWord(unsigned i, Label differs);
    bool writesNothing(unsigned i) const;
    void plan();
    void compareAhead(unsigned s);
    void runHandled(unsigned s);
    static bool keepsFlagBytes(const NativeForm* form);

    // emit_data_processing.cpp: operands, the ALU and its flags, MRS
    static unsigned flagsSet(arm::DataProcessing w);
    static bool nativeDataProcessing(std::uint32_t word);
    static bool carriesShifterOut(arm::DataProcessing w);
    static bool readsCarry(arm::DataProcessing w);
    static bool nativeStatusRead(std::uint32_t word);
    void readRegister(Reg dst, unsigned r, unsigned i);
    void shiftByImmediate(Reg dst, arm::Instruction w);
    void shiftByRegister(arm::Instruction w);
    void shiftByRegisterWithCarry(arm::Instruction w);
    void shiftBy32OrExtended(arm::Instruction w, bool carry);
    bool operand(unsigned i, std::uint32_t& imm);
    bool operate(arm::Opcode opcode, bool immediate, std::uint32_t imm);
    void carryIn(bool inverted);
    void dataProcessing(unsigned i, Label);
    static bool shiftSetsFlags(arm::DataProcessing w);
    void flagsOfArithmetic(unsigned live, bool borrow);
    void flagsOfLogical(unsigned live, bool byTest, bool immediate, bool immediateCarry);
    void statusRead(unsigned i, Label);

    // emit_transfers.cpp: single, halfword and block transfers, pages and access charging
    static bool nativeSingleTransfer(std::uint32_t word);
    static bool nativeHalfwordTransfer(std::uint32_t word);
    static bool nativeBlockTransfer(std::uint32_t word);
    void singleTransfer(unsigned i, Label next);
    void halfwordTransfer(unsigned i, Label next);
    void hostPage(Reg address, bool load, Label slow, std::uint32_t bytes = 4);
    void chargeAccess(Reg address, unsigned width, unsigned nonsequential, unsigned sequential);
    void chargePageAccess(unsigned width, unsigned nonsequential, unsigned sequential);
    bool uniformCost(unsigned width) const;
    void blockTransfer(unsigned i, Label next);
    void listMemory(arm::BlockTransfer w, std::int32_t bytes, Label slow);
    void moveList(unsigned i, arm::BlockTransfer w, std::int32_t bytes);

    // emit_multiply.cpp: multiplies and their cycles
    static bool nativeMultiply(std::uint32_t word);
    static bool nativeMultiplySettingFlags(std::uint32_t word);
    void multiply(unsigned i, Label);
    void multiplySettingFlags(unsigned i, Label next);
    void multiplyCycles(unsigned rs, bool isSigned, unsigned more);

    // emit_branches.cpp: B, BL and BX, rounds, quiet checks and chaining
    bool selfBranch(unsigned i) const;
    unsigned countSelfBranches() const;
    unsigned roundLength() const;
    bool allNative(unsigned n) const;
    static bool nativeBranch(std::uint32_t word);
    static bool nativeBranchExchange(std::uint32_t word);
    void branch(unsigned i, Label next);
    void branchExchange(unsigned i, Label);
    bool thumbLinkBranches(unsigned i, Label next);
    std::uint32_t branchTarget(unsigned i) const;
    void roundAgain(unsigned ran);
    void quietUnless(std::uint32_t from, std::uint32_t target, Label told);
    void chainTo(std::uint32_t target, unsigned ran);
    void chainToRegister(Reg target, unsigned ran);
    std::uint64_t epochAndTag(std::uint32_t tag) const;
    void chainFromSlot(unsigned ran, Label no);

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

}  // namespace emu::detail
