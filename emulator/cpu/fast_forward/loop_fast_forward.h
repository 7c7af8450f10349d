// The fast-forward of busy-wait loops, told by the interpreter of every
// short branch back (LoopObserver).  When the program branches back to the
// start of a countdown loop on a counter in RAM (countdown_loop.h), of a
// loop polling a device register (poll_loop.h) or of one polling memory
// that an interrupt handler changes (memory_poll_loop.h), the iterations
// that fit in the slice are done at once, the counter lowered (the poll's
// device promising what the reads would give up to a moment of its
// schedule, which the skipped iterations end before), their instructions
// and cycles counted.  Any other loop (calls included) is watched now and
// then: when an iteration comes back to exactly the registers it started
// from, within one run of the core, having changed no memory, written no
// device and read only device registers whose reads are stable, the next
// iterations are the same one again, and those that fit in the slice are
// counted without running.  A loop watched in vain ten times in a row is
// watched once a run, and after a failed watch is not told of for the rest
// of the run (it goes round in host code).  Memory, registers and time end
// exactly as running them would.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/bus.h"
#include "core/timing.h"
#include "cpu/cpu_state.h"
#include "cpu/fast_forward/changing_loop.h"
#include "cpu/fast_forward/countdown_loop.h"
#include "cpu/fast_forward/memory_poll_loop.h"
#include "cpu/fast_forward/poll_loop.h"
#include "cpu/fast_forward/thumb_loop.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {

class LoopFastForward : public LoopObserver {
public:
    static constexpr std::uint32_t kMaxLoopWords = kMaxLoopBytes / 4 + 1;

    // Whether a breakpoint or code hook lies in [first, last]: their loops
    // are never skipped.
    using HookQuery = std::function<bool(std::uint32_t first, std::uint32_t last)>;

    LoopFastForward(ArmInterpreter& cpu, Timing& timing, Bus& bus, HookQuery hookedBetween);
    LoopFastForward(const LoopFastForward&) = delete;
    LoopFastForward& operator=(const LoopFastForward&) = delete;

    // What instructions cost changed (the timing, the memory map): the
    // polls' measured iterations are measured again.
    void timingChanged() { ++timingEpoch_; }
    // The breakpoints or code hooks changed: the loops are looked at again.
    void hooksChanged() { ++hooksEpoch_; }

    bool branchedBack(std::uint32_t target, std::uint32_t branchAddress) override;

    std::uint64_t skippedIterations() const { return skippedIterations_; }
    std::uint64_t skippedPolls() const { return skippedPolls_; }
    std::uint64_t skippedMemoryPolls() const { return skippedMemoryPolls_; }
    std::uint64_t skippedWaits() const { return skippedWaits_; }
    // The instructions all skipped iterations stand for (counted, not run).
    std::uint64_t skippedInstructions() const { return skippedInstructions_; }

private:
    // What is known of a loop that may start at an address: its code, the
    // verdict on it (which shapes it has, kept until the code changes), the
    // last arrival at its start and the state of the watch for a wait.
    // Direct-mapped by address.
    struct LoopSlot {
        std::uint32_t address = 0;
        std::uint32_t size = 0;  // in bytes; 0 for an empty slot
        bool thumb = false;
        bool skippable = false;  // one of the shapes below
        // Neither skippable nor ever a wait (changing_loop.h): the core need
        // not tell of it while its code stays.
        bool quiet = false;
        // Failed watches of the loop in a row, and arrivals to let pass
        // before the next (ordinary loops are watched ever more rarely).
        std::uint8_t waitMisses = 0;
        std::uint32_t waitHold = 0;
        std::uint32_t words[kMaxLoopWords] = {};
        std::optional<CountdownLoop> countdown;
        std::optional<PollLoop> poll;
        std::optional<MemoryPollLoop> memoryPoll;
        std::uint64_t arrivalCycles = 0;
        std::uint64_t arrivalInstructions = 0;
        std::uint64_t arrivalRefills = 0;
        std::uint64_t arrivalRun = 0;
        // Whether a breakpoint or code hook lies in the loop, as of the
        // hooks' epoch `hooksEpoch` (0: not looked at).
        std::uint32_t hooksEpoch = 0;
        bool hooked = false;
        // A poll's iteration as last measured: its cycles, those from its
        // start to its read of the device, the address it polled and the
        // memory timing's epoch (the same code on the same address under
        // the same timing takes the same cycles).
        std::uint64_t pollCycles = 0;
        std::uint64_t pollReadAt = 0;
        std::uint32_t pollAddress = 0;
        std::uint32_t pollEpoch = 0;

        bool isOf(std::uint32_t target, std::uint32_t bytes, bool isThumb) const {
            return address == target && size == bytes && thumb == isThumb;
        }
        // Whether `code`, the slot's block in memory, is still its words.
        bool holds(const std::uint8_t* code) const;
    };

    // The iteration of a loop being watched: where and how it began.
    struct Watch {
        bool active = false;
        std::uint32_t target = 0;
        std::uint64_t run = 0;
        std::uint64_t cycles = 0;
        std::uint64_t instructions = 0;
        CpuState state;
    };

    bool arrive(LoopSlot& slot, std::uint32_t target, std::uint32_t branchAddress, std::uint32_t size, bool thumb);
    bool skipRecognised(LoopSlot& slot, std::uint32_t target, std::uint32_t branchAddress, std::uint32_t length);
    std::uint64_t iterationCycles(LoopSlot& slot, bool measured, std::uint64_t sinceArrival);
    bool waitArrival(LoopSlot& slot, std::uint32_t target);
    bool endWatch(LoopSlot& slot);
    void startWatch(std::uint32_t target);
    void skipWait(std::uint64_t iterationCycles, std::uint64_t iterationInstructions);
    // Makes `slot` that of the loop in `size` bytes of `code` at `target`,
    // analysed again if its code is not what it was.
    void check(LoopSlot& slot, std::uint32_t target, std::uint32_t size, bool thumb, const std::uint8_t* code);
    static void analyse(LoopSlot& slot, std::uint32_t target, std::uint32_t size, bool thumb, const std::uint8_t* code);
    // Whether a breakpoint or code hook lies in the loop of `slot`.
    bool hooked(LoopSlot& slot, std::uint32_t first, std::uint32_t last);
    std::uint64_t iterationsToSkip(const LoopSlot& slot, std::uint64_t room, std::uint64_t iterationCycles);
    std::uint64_t countdownIterationsToSkip(const CountdownLoop& loop, std::uint64_t fit);
    std::uint64_t pollIterationsToSkip(const LoopSlot& slot, std::uint64_t room);
    std::uint32_t polledAddress(const PollLoop& loop) const {
        return cpu_.reg(loop.base) + static_cast<std::uint32_t>(loop.offset);
    }
    bool inMemory(const MemoryPollLoop& loop) const;

    ArmInterpreter& cpu_;
    Timing& timing_;
    Bus& bus_;
    HookQuery hookedBetween_;
    std::vector<LoopSlot> loopSlots_;
    // Counts changes of what instructions cost (the timing, the memory map).
    std::uint32_t timingEpoch_ = 1;
    // Counts changes of the breakpoints and code hooks.
    std::uint32_t hooksEpoch_ = 1;
    std::uint64_t skippedIterations_ = 0;
    std::uint64_t skippedPolls_ = 0;
    std::uint64_t skippedMemoryPolls_ = 0;
    std::uint64_t skippedWaits_ = 0;
    std::uint64_t skippedInstructions_ = 0;
    Watch watch_;
};

}  // namespace emu
