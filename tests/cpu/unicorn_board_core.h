// The board's ARM7TDMI on Unicorn, the reference our core is compared
// against: it runs an S3cev40's program in place of the board's own core,
// over the same RAM and boot ROM buffers, the same bus and device models,
// the same scheduler, with the board's run loop (due events, idle, IRQ and
// FIQ taken between slices), and charges every instruction a flat four
// cycles, as our core's flat timing does.
//
// The slices end where our core's do: a code hook on every instruction
// charges it before it runs (a device it reaches sees its cycles already
// counted) and, from the second instruction of a slice on, stops the run
// before it once the slice is over, a model asked for a stop or the program
// unmasked a request the CPSR held back.  Unicorn 2.0 checks for a stop
// right after that hook, so the stop lands on the instruction boundary.
//
// The firmware's calibrated delays are most of its instructions, and each
// iteration stores to RAM, which Unicorn 2.0.1 takes on a slow path.  So the
// countdown loops our core's fast-forward recognises (cpu/fast_forward/countdown_loop.h)
// are fast-forwarded here too, on arrival by the loop's BNE back: the
// iterations that end before the slice does are done at once, lowering the
// counter and charging their instructions.  Every other loop (the polls of
// devices and memory among them) runs in full.
//
// Where Unicorn is known to differ from the ARM7TDMI, it is mended: an STM
// that stores PC stores the instruction's address + 8 in Unicorn (QEMU's
// choice, where the architecture leaves it to the implementation) and + 12
// on the ARM7TDMI, so the stored word is corrected before the next
// instruction runs.  The product's APCS frames push PC in every function's
// prologue.  The STMs are found once, in the memory the board holds when
// this core takes over (code it writes later is not looked at); an STR of
// PC, which the product never makes, ends the run (Halted).
//
// What it leaves out, since the product takes none of them in the runs
// compared: the exceptions other than IRQ and FIQ (Unicorn does not vector
// them; one ends the run, Halted, naming it), code hooks, and the
// watchdog's reset (it would restart the board's own core).  Unicorn maps
// I/O in whole 4 KB pages, so an access just past a smaller window reaches
// the bus instead of faulting.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/s3cev40.h"
#include "cpu/fast_forward/countdown_loop.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {

class UnicornBoardCore {
public:
    // Takes over from the board's core in the state it is in (after
    // reset()): registers, mode and PC.
    explicit UnicornBoardCore(S3cev40& board);
    ~UnicornBoardCore();
    UnicornBoardCore(const UnicornBoardCore&) = delete;
    UnicornBoardCore& operator=(const UnicornBoardCore&) = delete;

    // S3cev40::runUntil with this core: TimeReached, Breakpoint or Halted.
    RunResult runUntil(VirtualTime target);
    void addBreakpoint(std::uint32_t address);
    void removeBreakpoint(std::uint32_t address);

    std::uint32_t pc() const;
    std::uint32_t cpsr() const;
    // Register `index` (0 to 15) as code running in `mode` sees it, and an
    // exception mode's SPSR (0 for User and System).
    std::uint32_t bankedReg(CpuMode mode, int index);
    std::uint32_t bankedSpsr(CpuMode mode);

private:
    static void onInstruction(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self);
    static void onException(uc_engine* uc, std::uint32_t number, void* self);
    static std::uint64_t onIoRead(uc_engine* uc, std::uint64_t offset, unsigned size, void* window);
    static void onIoWrite(uc_engine* uc, std::uint64_t offset, unsigned size, std::uint64_t value, void* window);

    struct IoWindow {
        UnicornBoardCore* core;
        std::uint32_t base;
    };

    // One slice: until its end, a stop, a breakpoint or a halt.
    void runSlice();
    void takeInterrupts();
    void enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector);
    void setCpsr(std::uint32_t value);
    std::uint32_t read(int reg) const;
    void write(int reg, std::uint32_t value);
    void halt(const std::string& why);
    bool shouldStop() const {
        return stopRequested_ || timing_.sliceOver() || ((watchIrq_ || watchFiq_) && unmasked());
    }
    bool unmasked() const;
    // Called where a taken BNE at `branch` has come back to `target`.
    void skipCountdown(std::uint32_t target, std::uint32_t branch);
    bool arrivedBack(std::uint32_t at) const;
    // Whether the word at `at` is an STM of PC or an STR of PC.
    bool storesPc(std::uint32_t at) const {
        for (const PcStoreSites& m : pcStoreSites_)
            if (at - m.base < 4 * m.sites.size()) return m.sites[(at - m.base) / 4];
        return false;
    }
    // Notes where the STM of PC about to run at `at` stores it, to mend the
    // word once it has run.
    void watchPcStore(std::uint32_t at);
    void mendPcStore();
    // Where the board's own core says the program is (the log and the
    // bus name the PC of a device access after it).
    void followPc() { board_.cpu().setPc(current_); }
    void check(uc_err err, const char* what) const;

    S3cev40& board_;
    Timing& timing_;
    uc_engine* uc_ = nullptr;
    std::vector<IoWindow> windows_;
    // What is known of a loop that may start at an address, direct-mapped.
    struct LoopSlot {
        std::uint32_t address = 1;  // no loop starts at an odd address
        std::uint32_t size = 0;
        std::uint32_t words[LoopObserver::kMaxLoopBytes / 4 + 1] = {};
        std::optional<CountdownLoop> countdown;
    };
    std::vector<LoopSlot> loops_;
    // One flag per word of each memory region: whether it stores PC.
    struct PcStoreSites {
        std::uint32_t base;
        std::vector<bool> sites;
    };
    std::vector<PcStoreSites> pcStoreSites_;
    // The word an STM of PC is storing: where, and the + 8 Unicorn writes.
    struct PcStore {
        std::uint32_t slot;
        std::uint32_t stored;
    };
    std::optional<PcStore> pcStore_;
    // Few at a time: a scan is quicker than a search on every instruction.
    std::vector<std::uint32_t> breakpoints_;
    std::uint32_t current_ = 0;  // the instruction the hook last charged
    bool firstInSlice_ = false;
    bool passBreakpoint_ = false;  // the run starts on the breakpoint it last reported
    bool stopRequested_ = false;
    bool watchIrq_ = false;
    bool watchFiq_ = false;
    std::optional<std::uint32_t> breakpointHit_;
    std::optional<std::uint32_t> reportedBreakpoint_;
    std::string haltReason_;
};

}  // namespace emu
