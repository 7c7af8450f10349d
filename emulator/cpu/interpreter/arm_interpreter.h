// The ARM7TDMI (ARMv4T) of the S3C44B0X: an interpreter of the ARM and
// Thumb instruction sets with the core's banked registers, exceptions and
// cycle timing (ARM DDI 0029E, the ARM7TDMI data sheet).
//
// Decoding is a table lookup: 12 bits of an ARM instruction (27:20 and 7:4)
// or 10 bits of a Thumb one (15:6) select a handler compiled for exactly
// that form, so the operand fields are read by code specialised at compile
// time.  The core keeps what it decoded in blocks of straight-line code
// (decoded_block.h), each instruction's word beside its handler; before it
// executes a cached instruction it compares that word with memory, so a
// write to code by anyone (a store, DMA, the host) makes the block end there
// and be decoded again: self-modifying code runs what memory holds, and
// stores do not look for decoded code.
//
// A block that runs often is translated into host code (block_translator.h)
// where the host allows: it does what the interpreter does, without the
// dispatch.
//
// A block runs without a check per instruction of the slice's end, the
// instruction count or the hooks when it provably fits: its cycles at most
// (each instruction's fetch, accesses, internal cycles and a refill, all at
// the costliest cycle of the banks that hold memory) end before the slice's
// limit, its instructions within the count, and no hook set on its
// instructions after the first.  Whatever may change that within the block (a device access
// that brings the slice's end nearer, a stop request, a write of PC or CPSR,
// an exception, a fast-forward's charge, a change of the hooks, the timing
// or the memory map) makes the core leave the block after that instruction.  A block that does not fit runs with the
// checks after every instruction, exactly as an instruction-at-a-time core.
//
// Memory is a table of 64 KB pages: RAM and ROM pages point at the host
// buffers, so fetches, loads and stores there go straight to host memory;
// other addresses go to the I/O windows (the bus) or are bus faults, taken
// as precise prefetch or data aborts.
//
// Time: each instruction is charged the cycles the data sheet gives it
// (S, N and I cycles, pipeline refill on a branch), with the S and N cycles
// of each memory bank from MemoryTiming.  The flat option charges every
// instruction four cycles, as the first build of the emulator did.
//
// Choices where the data sheet leaves room or the chip behaves oddly
// (each in docs/emulator/arm-core.md, tested by cpu_edge_test.cpp):
// - The NV condition never executes.  Coprocessor instructions take the
//   undefined instruction trap: the S3C44B0X has no coprocessor.
// - TST, TEQ, CMP and CMN with Rd = 15 and S (the old P forms) copy the
//   SPSR into the CPSR and write no result.  In User and System mode every
//   copy of the SPSR leaves the CPSR as it is; MRS of SPSR reads the CPSR.
// - STR and STM of PC store the instruction's address + 12 (Thumb: + 6).
// - LDR and LDM of PC ignore bits 1:0 (no interworking before ARMv5);
//   a POP of PC in Thumb ignores bit 0 and stays in Thumb.
// - An unaligned LDR or SWP rotates the word; LDRH of an odd address
//   rotates the halfword; LDRSH of an odd address loads the sign-extended
//   byte.
// - Data aborts follow the base-updated model: a single transfer writes
//   back its base, its destination is not written; LDM stops loading at
//   the fault and writes back (restoring the base if it is in the list).
// - An empty list moves PC alone and the base by 64 bytes.  The
//   instruction after an LDM of the User bank reads its own bank at once.
// - MSR does not change the T bit; MSR of the control byte in User mode is
//   ignored, as is MSR of SPSR in User or System mode.
// - The multiplies leave C and V; a multiply into R15 writes nothing.
// - A store into the instructions right after it takes effect at once (the
//   chip would run the two it has already fetched as they were).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/bus.h"
#include "core/timing.h"
#include "cpu/cpu_state.h"
#include "cpu/interpreter/decoded_block.h"
#include "cpu/interpreter/execution_state.h"
#include "cpu/memory_timing.h"
#include "cpu/translator/block_translator.h"

namespace emu {

// Told of every taken branch (ARM or Thumb B, not BL) back by at most kMaxLoopBytes,
// where a busy-wait loop may begin (BoardCpu fast-forwards those), in runs
// that are not counted in instructions.  The answer is whether to go on
// telling of that loop: false says that the loop is of no use to the
// observer for the rest of the run, and the core then stops telling of it
// until the run ends or the decoded block of its start is decoded again,
// and lets it go round in host code.
class LoopObserver {
public:
    static constexpr std::uint32_t kMaxLoopBytes = 44;

    virtual ~LoopObserver() = default;
    virtual bool branchedBack(std::uint32_t target, std::uint32_t branchAddress) = 0;
};

class ArmInterpreter {
public:
    static constexpr std::uint32_t kPageBits = 16;
    static constexpr std::uint32_t kPageSize = 1u << kPageBits;

    // What the flat timing charges every instruction.
    static constexpr std::uint64_t kFlatCycles = 4;

    enum class Exit {
        SliceOver,  // the slice's cycles are used up
        Stopped,    // requestStop, or an instruction count reached
        Hook,       // the next instruction's address is hooked
    };

    ArmInterpreter(Timing& timing, Bus& bus);
    ~ArmInterpreter();
    ArmInterpreter(const ArmInterpreter&) = delete;
    ArmInterpreter& operator=(const ArmInterpreter&) = delete;

    // Host memory at `base` (64 KB aligned, a multiple of 64 KB long).
    void mapMemory(std::uint32_t base, std::uint8_t* bytes, std::uint32_t size, bool writable);
    // Accesses in [base, base + size) go to the bus.
    void mapIo(std::uint32_t base, std::uint32_t size);
    // The host memory of [address, address + size), or nullptr.
    std::uint8_t* hostMemory(std::uint32_t address, std::uint32_t size, bool write) const {
        const Page& page = pages_[address >> kPageBits];
        std::uint8_t* base = write ? page.write : page.read;
        const std::uint32_t offset = address & (kPageSize - 1);
        if (base && size - 1 < kPageSize - offset) return base + offset;
        return hostMemoryAcrossPages(address, size, write);
    }

    // Runs until the slice's cycles are used up, `maxInstructions` have run,
    // a stop is requested or a hooked address is next.  A run that starts on
    // a hooked address executes it.
    Exit run(std::uint64_t maxInstructions = UINT64_MAX);
    // Ends the run after the current instruction.
    void requestStop() {
        stop_ = true;
        exec_.limit = 0;
        exec_.leaveBlock = true;
    }

    // The address of the next instruction to execute.
    std::uint32_t pc() const { return exec_.cpu.pc; }
    void setPc(std::uint32_t value) { exec_.cpu.pc = value & (thumb() ? ~1u : ~3u); }
    std::uint32_t reg(int index) const { return index == 15 ? exec_.cpu.pc : exec_.cpu.r[index]; }
    void setReg(int index, std::uint32_t value) {
        if (index == 15)
            setPc(value);
        else
            exec_.cpu.r[index] = value;
    }
    std::uint32_t cpsr() const { return exec_.cpu.cpsr; }
    // The whole CPSR: mode (banks switch at once), flags, I, F and T.
    void setCpsr(std::uint32_t value);
    std::uint32_t spsr() const;
    void setSpsr(std::uint32_t value);
    bool thumb() const { return exec_.cpu.cpsr & kCpsrT; }
    // A register of another mode's bank (r8-r14 of that mode, the current
    // ones for the current mode).
    std::uint32_t bankedReg(CpuMode mode, int index) const;
    void setBankedReg(CpuMode mode, int index, std::uint32_t value);
    // The SPSR of an exception mode's bank; User and System have none (0,
    // and a write is dropped).
    std::uint32_t bankedSpsr(CpuMode mode) const;
    void setBankedSpsr(CpuMode mode, std::uint32_t value);

    const CpuState& state() const { return exec_.cpu; }
    void restoreState(const CpuState& state) { exec_.cpu = state; }

    // Exception entry as the core makes it: the mode's SPSR <- CPSR, LR <-
    // `returnAddress`, CPSR to the mode in ARM state with I set (and F for
    // reset and FIQ), PC <- `vector`.
    void enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector);
    // IRQ or FIQ entry before the next instruction, if the CPSR allows it.
    bool takeInterrupt(Exception kind, std::uint32_t vector);
    // The run ends as soon as the program unmasks the given requests.
    void watchInterruptEnable(bool irq, bool fiq);

    // Instruction addresses at which run() returns Hook before executing.
    void addHook(std::uint32_t address);
    void removeHook(std::uint32_t address);

    // Whether hot blocks run as host code (on by default where the host
    // allows it), in at most `bufferBytes` of it (when full, everything
    // translated is dropped and translation starts again); off, every
    // instruction runs in the interpreter.  Either way the program sees the
    // same registers, memory and cycles.
    void setTranslation(bool on, std::size_t bufferBytes = BlockTranslator::kBufferBytes);
    bool translating() const { return translator_ != nullptr; }

    void setFlatTiming(bool flat);
    void setMemoryTiming(const MemoryTiming& timing);
    const MemoryTiming& memoryTiming() const { return memoryTiming_; }
    // What is charged: the memory timing, or nothing with the flat timing.
    const MemoryTiming& chargedTiming() const { return exec_.costs; }

    // Told of a bus fault (the address, the faulting instruction, whether
    // a fetch) and of an undefined instruction, before the exception entry.
    std::function<void(std::uint32_t address, std::uint32_t pc, bool fetch)> onBusFault;
    std::function<void(std::uint32_t pc)> onUndefined;
    // Told of every exception entry once it is made (the core in the
    // exception's mode at its vector, LR and SPSR set).
    std::function<void(Exception kind)> onException;

    // Executed instructions and charged cycles since construction, and
    // what is left of the running slice.
    std::uint64_t instructions() const { return exec_.instructions; }
    std::uint64_t cycles() const { return exec_.cycles; }
    std::uint64_t cyclesLeftInSlice() const { return exec_.cycles < exec_.limit ? exec_.limit - exec_.cycles : 0; }
    // Counts instructions done without running them (a fast-forward).
    void charge(std::uint64_t cycles, std::uint64_t instructions) {
        exec_.cycles += cycles;
        exec_.instructions += instructions;
        exec_.chargedInstructions += instructions;
        changed_ = true;
        exec_.leaveBlock = true;
    }
    // Watches for what the program changes outside its registers: from
    // watchChanges() on, changed() tells whether a store changed memory, a
    // device was written or read where its read is not stable
    // (Peripheral::readIsStable), a bus fault was taken or a fast-forward
    // counted instructions.  Stores compare memory while it is on.
    void watchChanges() {
        exec_.watching = true;
        changed_ = false;
    }
    void stopWatching() { exec_.watching = false; }
    bool changed() const { return changed_; }
    // Pipeline refills since construction: taken branches, PC written by
    // an instruction, exception entries.
    std::uint64_t refills() const { return exec_.refills; }
    // Calls of run() since construction.  Within one, devices act only
    // through the program's own accesses to them: events, interrupts and
    // DMA come between runs.
    std::uint64_t runs() const { return runs_; }
    // Tells Timing the cycles run so far (before asking a device).
    void syncTiming() { commitCycles(); }
    // The cycles run since Timing was last told (at the last device access).
    std::uint64_t unsyncedCycles() const { return exec_.cycles - committedCycles_; }
    void setLoopObserver(LoopObserver* observer);

private:
    friend struct ArmIsa;
    friend struct ThumbIsa;

    using Page = HostPage;
    struct IoWindow {
        std::uint32_t base;
        std::uint32_t size;
    };

    template <bool Flat, bool Counted>
    Exit loop(std::uint64_t maxInstructions);
    template <bool Flat, bool Checked, bool Thumb>
    std::uint64_t runBlock(DecodedBlock& block, const std::uint8_t* code, std::uint64_t budget);
    bool fits(DecodedBlock& block, std::uint64_t budget, std::uint64_t most);
    template <bool Flat>
    std::uint64_t mostCycles(const DecodedBlock& block) const;
    template <bool Flat, bool Thumb>
    void startBlock();
    bool hooksClear(DecodedBlock& block);
    TranslatedBlock translationOf(DecodedBlock& block);
    TranslatedBlock translateAfterRuns(DecodedBlock& block);
    template <bool Flat>
    std::uint64_t runDecoded(DecodedBlock& block, const std::uint8_t* code, std::uint64_t budget, bool thumb);
    template <bool Flat, bool Thumb>
    std::uint64_t runTranslated(const DecodedBlock& block, const std::uint8_t* code, std::uint64_t budget,
                                std::uint64_t most);
    void prefetchAbort(std::uint32_t address);
    void loopBranchedBack(std::uint32_t target, std::uint32_t branchAddress);
    std::uint8_t* hostMemoryAcrossPages(std::uint32_t address, std::uint32_t size, bool write) const;

    // The host memory of `size` bytes at `address` within one RAM or ROM
    // page (writable, for a store, and not watched: a watched store compares
    // what it overwrites), or nullptr where the access takes load() or
    // store(): the bus, a fault, a page's end.  The instruction handlers'
    // fast paths reach memory through these without a call on the way, and
    // charge the access's cycles themselves.
    const std::uint8_t* hostForLoad(std::uint32_t address, std::uint32_t size = 1) const {
        const std::uint8_t* page = pages_[address >> kPageBits].read;
        const std::uint32_t offset = address & (kPageSize - 1);
        return page && size <= kPageSize - offset ? page + offset : nullptr;
    }
    std::uint8_t* hostForStore(std::uint32_t address, std::uint32_t size = 1) const {
        std::uint8_t* page = pages_[address >> kPageBits].write;
        const std::uint32_t offset = address & (kPageSize - 1);
        return page && !exec_.watching && size <= kPageSize - offset ? page + offset : nullptr;
    }

    // Memory access from instructions, straight to host memory on RAM and
    // ROM pages: a fault sets aborted_ and reads 0.
    template <typename T>
    T load(std::uint32_t address, bool sequential) {
        if (const std::uint8_t* page = pages_[address >> kPageBits].read) {
            exec_.cycles += exec_.costs.access(address, widthIndex<T>(), sequential);
            T value;
            std::memcpy(&value, page + (address & (kPageSize - 1)), sizeof(T));
            return value;
        }
        return slowLoad<T>(address);
    }
    template <typename T>
    void store(std::uint32_t address, T value, bool sequential) {
        if (std::uint8_t* page = pages_[address >> kPageBits].write) {
            std::uint8_t* at = page + (address & (kPageSize - 1));
            if (exec_.watching) [[unlikely]]
                noteStore(at, &value, sizeof(T));
            std::memcpy(at, &value, sizeof(T));
            // Charged after the host store, which may alias the count for all
            // the compiler knows, so that the count is read once for this and
            // the next fetch's cycles that follow.
            exec_.cycles += exec_.costs.access(address, widthIndex<T>(), sequential);
            return;
        }
        slowStore<T>(address, value);
    }
    void noteStore(const std::uint8_t* at, const void* value, std::size_t size) {
        if (std::memcmp(at, value, size) != 0) changed_ = true;
    }
    template <typename T>
    static constexpr unsigned widthIndex() {
        return sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : 2;
    }
    template <typename T>
    T slowLoad(std::uint32_t address);
    template <typename T>
    void slowStore(std::uint32_t address, T value);
    // An access of `size` bytes to an address that isIo, through the bus.
    std::uint32_t ioRead(std::uint32_t address, unsigned size);
    void ioWrite(std::uint32_t address, std::uint32_t value, unsigned size);
    // Whether the I/O windows cover the page of `address` whole.
    bool onIoPage(std::uint32_t address) const { return ioCover_[address >> kPageBits] == kAllIo; }
    bool isIo(std::uint32_t address) const;
    void busFault(std::uint32_t address, bool fetch);

    // Writes PC from an instruction: the pipeline refills at the target.
    void branch(std::uint32_t target) {
        exec_.cpu.pc = target;
        exec_.leaveBlock = true;
        ++exec_.refills;
        exec_.cycles += exec_.costs.refill(target, thumb());
    }
    // Interworking branch: bit 0 selects Thumb.
    void branchExchange(std::uint32_t target);
    // CPSR <- SPSR, as data processing with S into PC and LDM^ with PC do.
    void returnFromException();
    void cpsrChanged();
    void costsChanged(bool wasFlat, const MemoryTiming& charged);
    void chargePages();  // the pages' cycles from the charged timing
    void undefined();
    void internal(unsigned n) { exec_.cycles += n * exec_.costs.internal(); }
    // The fetch of the next instruction is nonsequential (after a store).
    void nonsequentialFetch() { exec_.cycles += exec_.fetchPenalty; }
    bool bankHasSpsr() const;
    void enterDataAbort();
    // The executing instruction's address, until it writes PC.
    std::uint32_t executing() const { return exec_.cpu.pc - (thumb() ? 2 : 4); }

    ExecutionState exec_;
    Timing& timing_;
    Bus& bus_;
    std::vector<Page> pages_;
    std::vector<IoWindow> io_;
    // How the I/O windows cover each page: not at all, wholly (so isIo needs
    // no search of the windows), or in part.
    enum : std::uint8_t { kNoIo, kAllIo, kPartlyIo };
    std::vector<std::uint8_t> ioCover_;
    MemoryTiming memoryTiming_;  // exec_.costs charges it, or nothing with flat timing
    // The banks that hold memory (bit n for bank n): an access elsewhere is
    // a special register's, at its own cost, or a bus fault, which costs no
    // access, so the blocks' cycles at most are worked out from these alone.
    unsigned memoryBanks_ = 0;
    unsigned maxCost_ = exec_.costs.maxCost(memoryBanks_);
    BlockCache blocks_;
    std::unique_ptr<BlockTranslator> translator_;
    bool flat_ = false;
    LoopObserver* loopObserver_ = nullptr;  // exec_.runObserver in runs that are not counted

    bool aborted_ = false;  // the executing instruction took a data abort
    bool stop_ = false;
    bool watchIrq_ = false;
    bool watchFiq_ = false;
    bool changed_ = false;

    std::uint64_t runs_ = 0;  // calls of run()
    // The cycles and instructions up to committed* are told to Timing (at
    // the end of a run and before every device access).
    std::uint64_t committedCycles_ = 0;
    std::uint64_t committedInstructions_ = 0;
    // Timing's slice limit when exec_.limit was last worked out from it:
    // while it stands (and no stop is asked for), so does exec_.limit.
    std::uint64_t limitFrom_ = UINT64_MAX;

    // Hooked addresses: a filter by address bits (64 KB of code without
    // aliases), then the exact list.
    std::uint32_t hookEpoch_ = 1;  // counts changes of the hooks, for DecodedBlock::hookFree
    std::vector<std::uint16_t> hookFilter_ = std::vector<std::uint16_t>(32768);
    std::vector<std::uint32_t> hooks_;
    std::uint16_t& hookFilter(std::uint32_t address) { return hookFilter_[(address >> 1) & (hookFilter_.size() - 1)]; }
    bool hooked(std::uint32_t address) const {
        return exec_.hookCount != 0 && hookFilter_[(address >> 1) & (hookFilter_.size() - 1)] != 0 &&
               hookListed(address);
    }
    bool hookListed(std::uint32_t address) const;
    void commitCycles();  // tellTiming, then updateLimit
    void tellTiming();
    void updateLimit();
    // updateLimit after a device access, which seldom moves the slice's end.
    void updateLimitIfMoved();
};

}  // namespace emu
