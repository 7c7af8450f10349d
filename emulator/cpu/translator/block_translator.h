// Translates decoded ARM and Thumb blocks into x86-64 host code, so that a hot block
// runs without the interpreter's dispatch: no indirect call, no decode of
// operand fields and no reload of the core's counters per instruction.
//
// A translated block does exactly what the interpreter's run of the same
// block does, register for register and cycle for cycle:
// - The commonest forms run natively, with any condition: the table
//   kNativeForms in emitter.cpp says which, a row per form with
//   the test of the words it covers and its emitter (data processing,
//   multiplies, single and halfword transfers, lists, branches, BX, MRS).  Their memory accesses take the
//   same host-memory fast path as the interpreter's handlers and charge
//   the same cycles; what that path cannot do (the bus, a fault, a list
//   across a page's end, a watched store, an unaligned word load, a
//   branch back that the loop observer must hear of, not one it said it
//   need not) is handed to the instruction's handler, from its start.
// - A Thumb instruction that stands for one of those forms
//   (thumb::translatedEquivalent, and B) is emitted as that form with
//   Thumb's 2-byte steps, PC, branch targets and halfword refills.
// - Every other instruction calls its handler, as the run loop would.
// - Each instruction after the first compares its word with memory before
//   it runs, as the run loop does, and a write to the block's code ends the
//   translated block at the changed word and drops the translation.  A run
//   of instructions that can change no memory (native data processing) has
//   its words compared at its first; where one differs, the run goes
//   through the handlers, each word compared as it comes to it.
// - While host code runs, N Z C V are a byte each in the state's hostFlags,
//   set from the x86 flags of the operation, and a condition tests its
//   flag's byte.  The CPSR's flags are worked out from them before a
//   handler, before a form that reads the CPSR itself and on the way out to
//   the run loop; the bytes from the CPSR at the start and after a handler
//   that may set the flags.  A block gone on in from another keeps them.
// - Flags that no later instruction of the block reads before they are set
//   again are not worked out: a condition reads its flags, and a handler,
//   a slow path, a run's start and every way out of the block read all four.
// - A condition right after the data processing that set its flags, with
//   nothing between that changes the x86 flags, is a jump on the x86 flags
//   where x86 has that condition.
// - An instruction that leaves the block (a handler sets the state's
//   leaveBlock) returns to the run loop after it.
// - A B back to the block's first instruction goes round again in host
//   code where the run loop would run the block again unchecked (no hooks,
//   the block's cycles at most within the slice's limit, its instructions
//   within the run's count, its first word unchanged), without leaving.
// - Where the instructions up to the last such B are all native forms,
//   the block has a second copy of them that compares no words: a round of
//   the checked copy that goes round again, while stores are not watched,
//   compares every word of that copy, works out the two limits less the
//   block's bound and count, and goes on in it; there a round compares the
//   cycle and instruction counts with those limits alone, and neither the
//   loop observer's mark nor the watching is looked at again.  That is
//   complete: within that copy only its own stores and handlers could
//   write code or change the hooks, the limits, the mark or the watching.
//   No handler runs there (a slow path goes on in the checked copy after
//   the handler, which compares the words after it, and its next round is
//   checked again), and a native store whose host bytes reach the copy's
//   code is a slow path too.  Everyone else writes code between runs of
//   host code (the DMA controllers, the loader, the host, the debugger), or
//   in a handler (a device's write), and translated code is always entered
//   in its checked copy.
// - A block that ends in the same bank, by a B or BL or at its end (or by
//   a BX that stays in the block's state, its target's bank and slot
//   found as it is taken), goes on in the next block's translation where the run loop would run that
//   next unchecked (the same checks, and the slot holding that block
//   translated in this epoch): the run loop is entered at the slice's end,
//   a hook, an exception, a device access or a block not yet translated.
//   The jump is looked up as it is taken, so a translation dropped or made
//   since is seen: one compare of the slot's tag and translation epoch
//   (a slot without a translation has none), then its first word, and
//   the next block's cycles at most as worked out when it was translated
//   (DecodedBlock::translatedMostCycles; a change of what they are made
//   of drops every translation).  The code it reaches compares its words
//   as always, so every writer of code is seen as before.  A change of the memory map
//   or of the charged timing drops every translation.
// - Cycles: a translation charges the timing as it was translated, its
//   fetches, refills and internal cycles as constants (an access's cycles
//   from its page's entry, HostPage), and the fetches of a run of
//   instructions in which nothing reads the cycle count by one add.
// The core runs a translated block only where the interpreter would run it
// without checks per instruction (ArmInterpreter::fits): the slice's end, the
// instruction count and the hooks cannot be reached inside it.
//
// Host registers while a block runs: rbx the core's ExecutionState (its
// fields at their offsetof), r12 the host bytes of the block's first
// instruction, r13 the core's cycle count, r14 the refills of rounds
// without checks not yet added to the core's count (0 where a
// translation's code begins), rbp the instruction count at the round's
// start (moved on by what a handler charges), r15 the core's page table;
// on the stack, the instruction count at entry less the charged one
// (whence the instructions run) and the limits of the rounds without
// checks.
// The counts go back to the core before each call and come back after it.
//
// Available on x86-64 Linux and macOS (the System V calling convention)
// where the host gives executable memory; elsewhere every block runs in
// the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/interpreter/decoded_block.h"
#include "cpu/interpreter/execution_state.h"
#include "cpu/translator/code_buffer.h"

namespace emu {

class BlockTranslator {
public:
    // A block is translated once it has run this many times: code that
    // runs a few times (start-up, one-off paths) stays in the interpreter.
    static constexpr unsigned kRunsBeforeTranslation = 16;

    // Room for a few thousand blocks: the album's hot code is well under it.
    static constexpr std::size_t kBufferBytes = 8u << 20;

    // Code for `core`, whose handlers it calls, on its table of `pages` and
    // its `blocks` (which stay where they are); the code is given the core's
    // state.
    BlockTranslator(ArmInterpreter& core, const HostPage* pages, BlockCache& blocks,
                    std::size_t bufferBytes = kBufferBytes);
    ~BlockTranslator();
    BlockTranslator(const BlockTranslator&) = delete;
    BlockTranslator& operator=(const BlockTranslator&) = delete;

    // Whether this host runs translated code at all.
    static bool hostSupported();
    bool usable() const { return buffer_.usable(); }

    // Translates a block; on a full buffer, every translation made so
    // far is dropped (the epoch moves on) and the block is translated into
    // the emptied buffer.  nullptr if it still cannot be.  `flat`: whether
    // the flat timing's cycles are charged; the chained exits read the
    // next block's cycles at most from its translatedMostCycles.
    TranslatedBlock translate(DecodedBlock& block, bool flat);
    // Drops every translation made so far (the epoch moves on).
    void dropAll();
    // Translations are valid while they carry the current epoch.
    std::uint32_t epoch() const { return epoch_; }

private:
    ArmInterpreter& core_;
    const HostPage* pages_;
    BlockCache& blocks_;
    CodeBuffer buffer_;
    std::uint32_t epoch_;
    std::int32_t entryOffset_;  // of a translation's first instruction
};

}  // namespace emu
