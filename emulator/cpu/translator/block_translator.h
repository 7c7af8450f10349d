// Translates decoded ARM blocks into x86-64 host code, so that a hot block
// runs without the interpreter's dispatch: no indirect call, no decode of
// operand fields and no reload of the core's counters per instruction.
//
// A translated block does exactly what the interpreter's run of the same
// block does, register for register and cycle for cycle:
// - The commonest forms run natively, with any condition: the table
//   kNativeForms in block_translator.cpp says which, a row per form with
//   the test of the words it covers and its emitter (data processing,
//   single transfers, lists, branches).  Their memory accesses take the
//   same host-memory fast path as the interpreter's handlers and charge
//   the same cycles; what that path cannot do (the bus, a fault, a list
//   across a page's end, a watched store, an unaligned word load, a
//   branch back that the loop observer must hear of) is handed to the
//   instruction's handler, from its start.
// - Every other instruction calls its handler, as the run loop would.
// - Each instruction after the first compares its word with memory as it
//   comes to it, as the run loop does, and a write to the block's code
//   ends the translated block there and drops the translation.
// - An instruction that leaves the block (a handler sets the state's
//   leaveBlock) returns to the run loop after it.
// - A B back to the block's first instruction goes round again in host
//   code where the run loop would run the block again unchecked (no hooks,
//   the block's cycles at most within the slice's limit, its instructions
//   within the run's count, its first word unchanged), without leaving.
// The core runs a translated block only where the interpreter would run it
// without checks per instruction (ArmInterpreter::fits): the slice's end, the
// instruction count and the hooks cannot be reached inside it.
//
// Host registers while a block runs: rbx the core's ExecutionState (its
// fields at their offsetof), r12 the host bytes of the block's first
// instruction, r13 the core's cycle count, r14 the block's sequential
// fetch cycles, rbp the instruction count at the round's start (moved on
// by what a handler charges), r15 the core's page table, and the stack's
// top word the instructions of the rounds gone.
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

    // Code for `core`, whose handlers it calls, on its table of `pages`
    // (which stays where it is); the code is given the core's state.
    BlockTranslator(ArmInterpreter& core, const HostPage* pages, std::size_t bufferBytes = kBufferBytes);
    ~BlockTranslator();
    BlockTranslator(const BlockTranslator&) = delete;
    BlockTranslator& operator=(const BlockTranslator&) = delete;

    // Whether this host runs translated code at all.
    static bool hostSupported();
    bool usable() const { return buffer_.usable(); }

    // Translates an ARM block; on a full buffer, every translation made so
    // far is dropped (the epoch moves on) and the block is translated into
    // the emptied buffer.  nullptr if it still cannot be.
    TranslatedBlock translate(DecodedBlock& block);
    // Translations are valid while they carry the current epoch.
    std::uint32_t epoch() const { return epoch_; }

private:
    ArmInterpreter& core_;
    const HostPage* pages_;
    CodeBuffer buffer_;
    std::uint32_t epoch_;
};

}  // namespace emu
