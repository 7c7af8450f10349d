// What the interpreter's run loop and the translator's host code both read
// and write in place: the registers, the counts, the slice's limit and what
// a block may charge.  Translated code reaches each field at a fixed byte
// offset from the struct's address (offsetof), so it is a plain struct of
// standard layout, and the widths it reads them at are checked here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cpu/cpu_state.h"
#include "cpu/memory_timing.h"

namespace emu {

class LoopObserver;

// A 64 KB page of the core's memory map: host memory to read and, where
// writable, to write; nullptr where accesses take the slow path.  With
// them, the charged cycles of an access to the page by width (byte,
// halfword, word; MemoryTiming::access), which translated code reads from
// the entry it has found (a page lies in one bank).
struct alignas(32) HostPage {
    std::uint8_t* read = nullptr;   // host address of the page's first byte
    std::uint8_t* write = nullptr;  // the same for writable pages
    std::uint8_t nonsequential[MemoryTiming::kWidths] = {};
    std::uint8_t sequential[MemoryTiming::kWidths] = {};
};

struct ExecutionState {
    CpuState cpu;
    // Cycles and instructions since construction; the slice ends when
    // `cycles` reaches `limit`.  Pipeline refills: taken branches, PC
    // written by an instruction, exception entries.
    std::uint64_t cycles = 0;
    std::uint64_t instructions = 0;
    std::uint64_t refills = 0;
    std::uint64_t limit = 0;
    // Instructions counted without running them (ArmInterpreter::charge):
    // translated code tells the instructions it ran from the count by it.
    std::uint64_t chargedInstructions = 0;
    // For a translated block that loops back to its start: the block's
    // cycles at most (as ArmInterpreter::fits works them out) and the
    // instruction count it may not pass, for the rounds it goes without
    // leaving.
    std::uint64_t translatedCycleBound = 0;
    std::uint64_t translatedInstructionLimit = 0;
    std::uint64_t hookCount = 0;  // of hooked addresses (0: no hook can stop a block)
    // Told of short branches back, in runs that are not counted; or none.
    LoopObserver* runObserver = nullptr;
    // The epoch of the loop observer's answers that blocks keep
    // (DecodedBlock::quietEpoch): it moves on with every run.
    std::uint32_t quietEpoch = 1;
    // What is charged: the memory timing, or nothing with flat timing.
    MemoryTiming costs;
    // What a nonsequential fetch of the running code costs more than a
    // sequential one, and the sequential fetch with the flat timing's
    // charge: one bank and one width hold for a block, so they are worked
    // out as the block starts (and again when the timing changes).
    unsigned fetchPenalty = 0;
    unsigned fetchCycles = 0;
    // Set by whatever ends a block that runs without checks: it is left
    // after the executing instruction.
    bool leaveBlock = false;
    // Stores compare what they overwrite (ArmInterpreter::watchChanges):
    // translated stores take the slow path.
    bool watching = false;
    // Translated code's N Z C V while it runs, a byte each of 0 or 1 (V at
    // the lowest address, N at the highest): the CPSR's are worked out from
    // them where code outside reads the CPSR (a handler, the run loop).
    std::uint8_t hostFlags[4] = {};
};

static_assert(std::is_standard_layout_v<ExecutionState>, "translated code reads the state by offsetof");
static_assert(std::is_standard_layout_v<CpuState> && std::is_standard_layout_v<MemoryTiming>);
// Emitted code reads and writes these at these widths.
static_assert(sizeof(CpuState::r[0]) == 4 && sizeof(CpuState::pc) == 4 && sizeof(CpuState::cpsr) == 4);
static_assert(sizeof(ExecutionState::cycles) == 8 && sizeof(ExecutionState::instructions) == 8 &&
              sizeof(ExecutionState::refills) == 8 && sizeof(ExecutionState::limit) == 8 &&
              sizeof(ExecutionState::chargedInstructions) == 8 && sizeof(ExecutionState::translatedCycleBound) == 8 &&
              sizeof(ExecutionState::translatedInstructionLimit) == 8 && sizeof(ExecutionState::hookCount) == 8);
static_assert(sizeof(ExecutionState::fetchPenalty) == 4 && sizeof(ExecutionState::fetchCycles) == 4 &&
              sizeof(ExecutionState::quietEpoch) == 4);
static_assert(sizeof(ExecutionState::leaveBlock) == 1 && sizeof(ExecutionState::watching) == 1 &&
              sizeof(ExecutionState::hostFlags) == 4);
// Pointers, on the 64-bit hosts that translate (a 32-bit one, such as
// WebAssembly, only interprets): a page's entry is found by a shift of 5.
static_assert(sizeof(void*) != 8 || (sizeof(ExecutionState::runObserver) == 8 && sizeof(HostPage) == 32));
static_assert(MemoryTiming::kBankShift >= 16, "a 64 KB page lies in one bank");
static_assert(std::is_standard_layout_v<HostPage>);

}  // namespace emu
