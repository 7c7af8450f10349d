// Decoded blocks of straight-line code, the interpreter's cache of what it
// fetched and decoded: the handler and word of each instruction from a
// block's first address up to its first branch (or write of PC) that always
// executes, the end of its 64 KB page or kMaxInstructions, whichever comes
// first.  A conditional branch whose condition fails goes on in the block.
//
// A block keeps the words it was decoded from, and the core compares each
// one with what memory holds as it comes to execute it: a word that differs
// ends the block there, and the block is decoded again when it is reached
// at its first address.  So every writer of code (the program's stores, a
// DMA transfer, the host loading a program or poking a word) is seen without
// a store having to look for decoded code, and self-modifying code runs
// what memory holds, as the uncached core did.
//
// BlockCache is a direct-mapped table of blocks by first address and
// instruction set; a miss decodes into the slot, replacing what was there.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "cpu/interpreter/instruction_tables.h"

namespace emu {

struct ExecutionState;

// A block's host code (BlockTranslator): runs the block from its first
// instruction (host bytes `code`) on the core's `state` and returns how
// many instructions ran.  The last of them left the block if the state's
// leaveBlock is set, and is not counted in its instructions yet.
using TranslatedBlock = std::uint64_t (*)(ExecutionState* state, const std::uint8_t* code);

struct DecodedInstruction {
    InstructionHandler handler;
    std::uint32_t op;
};

struct DecodedBlock {
    static constexpr unsigned kMaxInstructions = 32;

    std::uint32_t tag = 0;  // the first instruction's address, bit 0 set for Thumb
    // The translation epoch in which `translation` is valid; 0 (no epoch)
    // wherever there is none.  Next to the tag, so that a chained exit
    // compares the two at once (BlockTranslator).
    std::uint32_t translationEpoch = 0;
    std::uint16_t count = 0;  // instructions; 0 for an empty slot
    // An upper bound of the block's cycles, in the costliest of the memory
    // timing's cycles in the banks that hold memory (MemoryTiming::maxCost),
    // the flat timing's aside.
    std::uint16_t costUnits = 0;
    // Whether no hook is set on the block's instructions after the first,
    // as of hook epoch `hookEpoch`.
    std::uint32_t hookEpoch = 0;
    bool hookFree = false;
    // Runs since the block was decoded, and its host code once translated
    // (BlockTranslator), with the block's cycles at most (ArmInterpreter::
    // mostCycles) as of its translation: a change of what they are made of
    // drops every translation.
    std::uint16_t runs = 0;
    std::uint32_t translatedMostCycles = 0;
    TranslatedBlock translation = nullptr;
    // A branch back to the block's first instruction (in this block or a
    // later one) that the loop observer need not hear of (LoopObserver), as
    // of the core's quiet epoch `quietEpoch`, which moves on with every run
    // (0: none; a block cut short drops it).
    std::uint32_t quietBranch = 0;
    std::uint32_t quietEpoch = 0;
    DecodedInstruction instructions[kMaxInstructions];

    static std::uint32_t tagOf(std::uint32_t address, bool thumb) { return address | (thumb ? 1 : 0); }
    bool holds(std::uint32_t address, bool thumb) const { return count != 0 && tag == tagOf(address, thumb); }

    // Decodes the instructions at `code` (host memory of `address`), at most
    // `bytes` of them.
    void decode(const std::uint8_t* code, std::uint32_t address, std::uint32_t bytes, bool thumb);
};

class BlockCache {
public:
    static constexpr unsigned kSlotBits = 13;

    BlockCache();

    DecodedBlock& slot(std::uint32_t address) { return blocks_.get()[(address >> 2) & ((1u << kSlotBits) - 1)]; }

private:
    // Zeroed by calloc, so that a core that runs little code touches little
    // of the table.
    struct Free {
        void operator()(DecodedBlock* blocks) const { std::free(blocks); }
    };
    std::unique_ptr<DecodedBlock, Free> blocks_;
};

}  // namespace emu
