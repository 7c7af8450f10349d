// The ARM7TDMI core of the S3C44B0X, on the Unicorn engine.
//
// Unicorn supplies the instruction set (ARMv4T, core model TI925T) but does
// not vector exceptions, so this class performs every exception entry as the
// core does: CPSR to the new mode with I set (and F for reset and FIQ) and T
// clear, SPSR of the new mode <- old CPSR, LR of the new mode <- return
// address, PC <- vector.  Return addresses follow the ARM7TDMI: LR = next
// instruction for SWI and undefined instruction, faulting instruction + 4 for
// a prefetch abort and + 8 for a data abort, next instruction + 4 for IRQ and
// FIQ, so that the usual `subs pc, lr, #4` / `#8` returns work.
//
// Time: a block hook adds each translated block's instruction count to
// Timing as the block starts, and ends the slice before the block once
// Timing says it is over (a block stopped in its hook does not run, so it is
// not counted; Unicorn then leaves PC stale and the core resumes at that
// block).  The same hook fast-forwards two kinds of busy-wait loop: a
// countdown on a counter in RAM (countdown_loop.h), whose iterations that fit
// in the slice (all but the last) are done at once by lowering the counter
// and counting their instructions, and a loop polling a device register
// (poll_loop.h), whose iterations before the device's next event are counted
// without running when the device promises what they would read.  Either
// leaves memory, registers and time exactly as running them would.  A block cut short by an exception is
// counted whole; the error is below one block and the same in every run.
// Thumb code is not counted separately: the firmware is built for ARM state
// only.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/countdown_loop.h"
#include "cpu/poll_loop.h"

namespace emu {

enum class CpuMode : std::uint32_t {
    User = 0x10,
    Fiq = 0x11,
    Irq = 0x12,
    Supervisor = 0x13,
    Abort = 0x17,
    Undefined = 0x1b,
    System = 0x1f,
};

enum class Exception { Reset, Undefined, Swi, PrefetchAbort, DataAbort, Irq, Fiq };

constexpr std::uint32_t kCpsrI = 1u << 7;
constexpr std::uint32_t kCpsrF = 1u << 6;
constexpr std::uint32_t kCpsrT = 1u << 5;
constexpr std::uint32_t kCpsrModeMask = 0x1f;

class ArmCore {
public:
    static constexpr std::uint32_t kMaxLoopWords = 12;

    enum class Stop { SliceOver, Breakpoint, Halted };

    ArmCore(Timing& timing, Bus& bus, Log& log);
    ~ArmCore();
    ArmCore(const ArmCore&) = delete;
    ArmCore& operator=(const ArmCore&) = delete;

    // Memory backed by a host buffer the caller keeps alive.
    void mapMemory(std::uint32_t base, std::vector<std::uint8_t>& bytes, bool writable);
    // An I/O window whose accesses go to the bus.
    void mapIo(std::uint32_t base, std::uint32_t size);

    // Runs until the slice is over, a breakpoint is reached or the core
    // cannot go on (see haltReason()).
    Stop run();
    // Ends the running slice at the start of the next block (safe from any
    // hook or device callback).
    void requestStop();

    void enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector);
    // IRQ or FIQ entry from the current PC, if the CPSR allows it.
    bool takeInterrupt(Exception kind, std::uint32_t vector);
    // A request the CPSR holds back: the slice ends as soon as the program
    // clears the I (or F) bit, so that the interrupt is taken at once.
    void watchInterruptEnable(bool irq, bool fiq) {
        watchIrq_ = irq;
        watchFiq_ = fiq;
    }

    std::uint32_t reg(int index) const;  // r0..r15
    void setReg(int index, std::uint32_t value);
    std::uint32_t pc() const { return reg(15); }
    void setPc(std::uint32_t value) { setReg(15, value); }
    std::uint32_t cpsr() const;
    void setCpsr(std::uint32_t value);
    std::uint32_t spsr() const;
    CpuMode mode() const { return static_cast<CpuMode>(cpsr() & kCpsrModeMask); }
    // Stack pointer of another mode's bank.
    std::uint32_t bankedSp(CpuMode mode);

    // Breakpoints stop the run before the instruction at the address runs.
    void addBreakpoint(std::uint32_t address);
    void removeBreakpoint(std::uint32_t address);
    std::optional<std::uint32_t> breakpointHit() const { return breakpointHit_; }
    // A host callback run before the instruction at `address`.  It may change
    // registers, including PC, and may end the slice with requestStop(),
    // which takes effect at the next block (Unicorn 2.0 loses a stop made
    // inside a hook that wrote PC).
    int addCodeHook(std::uint32_t address, std::function<void()> callback);
    void removeCodeHook(int id);

    // The core's registers of every mode, to come back to after a host call.
    class Context {
    public:
        explicit Context(uc_engine* uc);
        ~Context();
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;

    private:
        friend class ArmCore;
        uc_engine* uc_;
        uc_context* context_ = nullptr;
    };
    std::unique_ptr<Context> saveContext();
    void restoreContext(const Context& context);

    // Fast-forwarding of countdown loops (on by default).
    void setLoopSkipping(bool on) { loopSkipping_ = on; }
    std::uint64_t skippedIterations() const { return skippedIterations_; }
    std::uint64_t skippedPolls() const { return skippedPolls_; }

    const std::string& haltReason() const { return haltReason_; }
    // Translates a PC into "symbol+offset" for logs (set by the board).
    void setSymbolizer(std::function<std::string(std::uint32_t)> s) { symbolizer_ = std::move(s); }
    std::string describe(std::uint32_t address) const;

private:
    struct CodeHook {
        std::uint32_t address;
        uc_hook handle;
        std::function<void()> callback;
    };
    static void onBlock(uc_engine*, std::uint64_t, std::uint32_t size, void* self);
    static void onBreakpoint(uc_engine*, std::uint64_t address, std::uint32_t, void* self);
    static void onCodeHook(uc_engine*, std::uint64_t, std::uint32_t, void* hook);
    static void onInterrupt(uc_engine*, std::uint32_t number, void* self);
    static bool onInvalidInstruction(uc_engine*, void* self);
    static bool onUnmapped(uc_engine*, uc_mem_type type, std::uint64_t address, int size, std::int64_t, void* self);
    static std::uint64_t onIoRead(uc_engine*, std::uint64_t offset, unsigned size, void* window);
    static void onIoWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* window);
    void flushTranslation(std::uint32_t address);
    std::uint8_t* hostMemory(std::uint32_t address, std::uint32_t size, bool write);
    void skipLoop(std::uint32_t address, std::uint32_t size);
    std::uint64_t countdownIterationsToSkip(const CountdownLoop& loop, std::uint64_t fit);
    std::uint64_t pollIterationsToSkip(const PollLoop& loop, std::uint64_t fit);
    void enterFault();
    void check(uc_err err, const char* what) const;

    struct IoWindow {
        ArmCore* core;
        std::uint32_t base;
    };
    struct Fault {
        bool fetch;
        std::uint32_t address;
        std::uint32_t pc;
    };

    struct HostRegion {
        std::uint32_t base;
        std::vector<std::uint8_t>* bytes;
        bool writable;
    };
    // What the block hook knows of a block start: its words and whether
    // they are a countdown loop.  Direct-mapped by address.
    struct LoopSlot {
        std::uint32_t address = 1;  // no block starts at an odd address
        std::uint32_t size = 0;
        std::uint32_t words[kMaxLoopWords] = {};
        std::optional<CountdownLoop> countdown;
        std::optional<PollLoop> poll;
    };

    Timing& timing_;
    Bus& bus_;
    Log& log_;
    uc_engine* uc_ = nullptr;
    std::vector<IoWindow*> ioWindows_;
    std::map<std::uint32_t, uc_hook> breakpoints_;
    std::map<int, CodeHook*> codeHooks_;
    int nextHookId_ = 1;
    std::optional<std::uint32_t> breakpointHit_;
    std::optional<std::uint32_t> reportedBreakpoint_;  // by the last run, which returned Breakpoint
    std::optional<std::uint32_t> skipBreakpoint_;
    std::optional<std::uint32_t> stoppedAtBlock_;  // the block hook stopped the run here
    bool firstBlock_ = false;                      // the next block is the run's first
    bool stopPending_ = false;                     // requestStop: stop at the next block
    std::optional<Fault> fault_;
    bool faultEntered_ = false;
    bool watchIrq_ = false;
    bool watchFiq_ = false;
    std::string haltReason_;
    std::vector<HostRegion> hostRegions_;
    std::vector<LoopSlot> loopSlots_;
    bool loopSkipping_ = true;
    std::uint64_t skippedIterations_ = 0;
    std::uint64_t skippedPolls_ = 0;
    std::function<std::string(std::uint32_t)> symbolizer_;
};

}  // namespace emu
