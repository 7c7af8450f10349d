// The ARM7TDMI of the S3C44B0X as the board runs it: our interpreter
// (interpreter/arm_interpreter.h) with the host's breakpoints and code
// hooks, the log of the program's faults and the fast-forward of busy-wait
// loops (fast_forward/loop_fast_forward.h).
//
// Breakpoints and code hooks act at exact instruction boundaries: the run
// stops before the instruction at their address, the hooks run (they may
// change registers, PC included, and end the slice), and a breakpoint ends
// the run.  A run that starts on the breakpoint it last reported goes past
// it once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/fast_forward/loop_fast_forward.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {

class BoardCpu {
public:
    enum class Stop { SliceOver, Breakpoint };

    BoardCpu(Timing& timing, Bus& bus, Log& log);
    BoardCpu(const BoardCpu&) = delete;
    BoardCpu& operator=(const BoardCpu&) = delete;

    // Memory backed by a host buffer the caller keeps alive.
    void mapMemory(std::uint32_t base, std::span<std::uint8_t> bytes, bool writable);
    // An I/O window whose accesses go to the bus.
    void mapIo(std::uint32_t base, std::uint32_t size);

    // Runs until the slice is over, a stop is requested or a breakpoint is
    // reached.
    Stop run();
    // Executes exactly one instruction, the one at PC (or takes the
    // exception it raises: the step ends at the vector, in the exception's
    // mode), whatever the slice and the loop fast-forward.  Code hooks at PC
    // run first, as in a run (one that moves PC moves the step); a
    // breakpoint at PC does not hold it, and one at the next instruction
    // stops the next run before that instruction.
    void step();
    // Ends the running slice after the current instruction (safe from any
    // hook or device callback).
    void requestStop();

    void enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector) {
        cpu_.enter(kind, returnAddress, vector);
    }
    // IRQ or FIQ entry before the next instruction, if the CPSR allows it.
    bool takeInterrupt(Exception kind, std::uint32_t vector) { return cpu_.takeInterrupt(kind, vector); }
    // Told of every exception entry, once made (one observer at a time).
    void setExceptionObserver(std::function<void(Exception)> observer) { cpu_.onException = std::move(observer); }
    // A request the CPSR holds back: the slice ends as soon as the program
    // clears the I (or F) bit, so that the interrupt is taken at once.
    void watchInterruptEnable(bool irq, bool fiq) { cpu_.watchInterruptEnable(irq, fiq); }

    std::uint32_t reg(int index) const { return cpu_.reg(index); }  // r0..r15, r15 the next instruction
    void setReg(int index, std::uint32_t value) { cpu_.setReg(index, value); }
    std::uint32_t pc() const { return cpu_.pc(); }
    // Keeps the state: an odd address in Thumb state stays Thumb.
    void setPc(std::uint32_t value) { cpu_.setPc(value); }
    std::uint32_t cpsr() const { return cpu_.cpsr(); }
    void setCpsr(std::uint32_t value) { cpu_.setCpsr(value); }
    // The current mode's SPSR (User and System have none: the CPSR is read,
    // a write is dropped).
    std::uint32_t spsr() const { return cpu_.spsr(); }
    void setSpsr(std::uint32_t value) { cpu_.setSpsr(value); }
    CpuMode mode() const { return static_cast<CpuMode>(cpsr() & kCpsrModeMask); }
    bool thumb() const { return cpu_.thumb(); }

    // Registers of any mode, for debuggers and tests, read and written
    // without changing the current mode or any other register.  Register
    // `index` (0 to 15) as code running in `mode` sees it: r8-r12 are FIQ's
    // own in FIQ mode and shared by every other mode, r13 and r14 are each
    // exception mode's own and shared by User and System, r0-r7 and r15 are
    // the same in every mode.
    std::uint32_t bankedReg(CpuMode mode, int index) const { return cpu_.bankedReg(mode, index); }
    void setBankedReg(CpuMode mode, int index, std::uint32_t value) { cpu_.setBankedReg(mode, index, value); }
    std::uint32_t bankedSp(CpuMode mode) const { return bankedReg(mode, 13); }
    // The SPSR of an exception mode (FIQ, IRQ, Supervisor, Abort,
    // Undefined); User and System have none (0, and a write is dropped).
    std::uint32_t bankedSpsr(CpuMode mode) const { return cpu_.bankedSpsr(mode); }
    void setBankedSpsr(CpuMode mode, std::uint32_t value) { cpu_.setBankedSpsr(mode, value); }

    // Breakpoints stop the run before the instruction at the address runs.
    // The core keeps a set of addresses: adding one already set, or
    // removing one not set, does nothing.  Who set a breakpoint, and when
    // the last of its users lets it go, is the harness's business
    // (harness/breakpoints.h); everything but the harness goes through it.
    void addBreakpoint(std::uint32_t address);
    void removeBreakpoint(std::uint32_t address);
    std::optional<std::uint32_t> breakpointHit() const { return breakpointHit_; }
    // A host callback run before the instruction at `address`.  It may change
    // registers, including PC, and may end the slice with requestStop().
    int addCodeHook(std::uint32_t address, std::function<void()> callback);
    void removeCodeHook(int id);

    // The core's registers of every mode, to come back to after a host call.
    class Context {
        friend class BoardCpu;
        CpuState state_;
    };
    std::unique_ptr<Context> saveContext() const;
    void restoreContext(const Context& context) { cpu_.restoreState(context.state_); }

    // Cycle timing: the data sheet's (the default) or a flat four cycles
    // per instruction; the memory controller sets the banks' timing.
    void setFlatTiming(bool flat) {
        cpu_.setFlatTiming(flat);
        fastForward_.timingChanged();
    }
    void setMemoryTiming(const MemoryTiming& timing) {
        cpu_.setMemoryTiming(timing);
        fastForward_.timingChanged();
    }

    // Fast-forwarding of busy-wait loops (on by default).
    void setLoopSkipping(bool on) { cpu_.setLoopObserver(on ? &fastForward_ : nullptr); }
    std::uint64_t skippedIterations() const { return fastForward_.skippedIterations(); }
    std::uint64_t skippedPolls() const { return fastForward_.skippedPolls(); }
    std::uint64_t skippedMemoryPolls() const { return fastForward_.skippedMemoryPolls(); }
    std::uint64_t skippedWaits() const { return fastForward_.skippedWaits(); }
    // The instructions all skipped iterations stand for (counted, not run).
    std::uint64_t skippedInstructions() const { return fastForward_.skippedInstructions(); }

    // Translates a PC into "symbol+offset" for logs (set by the board).
    void setSymbolizer(std::function<std::string(std::uint32_t)> s) { symbolizer_ = std::move(s); }
    std::string describe(std::uint32_t address) const;

private:
    // Whether a breakpoint or code hook lies in [first, last].
    bool hookedBetween(std::uint32_t first, std::uint32_t last) const;
    // Runs the hooks at `address`; whether a breakpoint is there.
    bool runHooks(std::uint32_t address);

    struct CodeHook {
        std::uint32_t address;
        std::function<void()> callback;
    };

    Log& log_;
    ArmInterpreter cpu_;
    LoopFastForward fastForward_;
    std::set<std::uint32_t> breakpoints_;
    std::map<int, CodeHook> codeHooks_;
    int nextHookId_ = 1;
    std::optional<std::uint32_t> breakpointHit_;
    std::optional<std::uint32_t> reportedBreakpoint_;  // by the last run, which returned Breakpoint
    bool stopPending_ = false;
    std::function<std::string(std::uint32_t)> symbolizer_;
};

}  // namespace emu
