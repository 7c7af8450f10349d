// Virtual clock and discrete-event scheduler of the board.
//
// The cycles the CPU runs are the clock: the core charges each instruction
// the MCLK cycles it takes (addCycles).  Cycles are converted to time from
// an anchor, the moment a cycle began at the current MCLK (reset, a change of
// MCLK, the end of a PLL lock), so that the conversion stays exact whatever
// MCLK is.  While the core idles, time jumps to the next event and the cycle
// count follows it from the same anchor, so idling never loses a fraction of
// a cycle.
//
// Devices schedule named events (a timer reaching 0, a UART byte sent, an LCD
// frame) and are called back with how late they run, as in mGBA's mTiming.
// The CPU runs in slices that end at the next event: scheduling an event
// earlier than the running slice's end shortens the slice.  An event that
// the program cannot see happen (its device answers its registers from its
// own schedule, and raises no interrupt) may leave the core running
// (Event::stopsCore false): it runs at the first slice end at or after its
// time, in time order with the others, so the devices whose events come
// later see it done.
//
// Every on-chip block is clocked by MCLK, so Timing also counts MCLK cycles
// since reset, a count that runs on across changes of MCLK.  A model that
// counts the chip's clock (timers, UART bit times, watchdog) keeps its state
// in cycles and schedules its events at a cycle (scheduleAtCycle): when the
// PLL changes MCLK, or holds it while it locks (stall), Timing moves those
// events to the new time of their cycle, so the model follows MCLK without
// being told.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "divider.h"
#include "time.h"

namespace emu {

class Timing;

// A device's scheduled occurrence. Owned by the device; Timing only links it.
struct Event {
    const char* name = "";
    std::function<void(VirtualTime lateBy)> callback;
    int priority = 0;  // at equal times lower values run first
    // Whether the core's slice ends at the event; when not, it runs late,
    // with the next one that does (or the end of the run).
    bool stopsCore = true;

    VirtualTime when = 0;  // valid while scheduled
    bool scheduled = false;

private:
    friend class Timing;
    std::uint64_t sequence_ = 0;  // ties broken by scheduling order
    std::uint64_t cycle_ = 0;     // the MCLK cycle it is due at, if byCycle_
    bool byCycle_ = false;
};

class Timing {
public:
    // MCLK at reset: PLLCON's reset value 0x38080 with the 8 MHz crystal.
    static constexpr std::uint64_t kResetMclk = 51'200'000;

    VirtualTime now() const { return std::max(pinned_, anchorTime_ + timeOfCycles(cycles() - anchorCycles_)); }
    std::uint64_t mclk() const { return mclk_; }
    void setMclk(std::uint64_t hz);

    // MCLK cycles since reset.
    std::uint64_t cycles() const { return cycleBase_ + (coreCycles_ - baseCoreCycles_); }
    // The first moment at which cycles() reaches `cycle` at the current MCLK
    // (now() for a cycle already past).
    VirtualTime timeOfCycle(std::uint64_t cycle) const;
    // The PLL holds MCLK (while it locks): time passes, no cycle does.
    void stall(VirtualTime duration);

    void schedule(Event& event, VirtualTime delay) { scheduleAt(event, now() + delay); }
    void scheduleAt(Event& event, VirtualTime when);
    // Schedules `event` for the moment cycles() reaches `cycle`; the event
    // keeps to its cycle when MCLK changes.
    void scheduleAtCycle(Event& event, std::uint64_t cycle);
    void cancel(Event& event) {
        if (event.scheduled) unlink(event);
    }
    // The time of the next event that stops the core.
    std::optional<VirtualTime> nextEventTime() const;
    // Fires, in order, every event due at or before now().
    void runDue();

    // The CPU side: the cycles the core has run (MCLK cycles, without the
    // stretches it idled), the count at which the running slice must end,
    // and the executed instructions (a statistic).
    void addCycles(std::uint64_t n) { coreCycles_ += n; }
    bool sliceOver() const { return coreCycles_ >= sliceLimit_; }
    std::uint64_t cyclesLeftInSlice() const { return sliceOver() ? 0 : sliceLimit_ - coreCycles_; }
    // The core's cycle count at which the slice ends.
    std::uint64_t sliceLimit() const { return sliceLimit_; }
    void setSliceEnd(VirtualTime end) {
        sliceLimit_ = coreCyclesAt(end);
        ++slices_;
    }
    std::uint64_t instructions() const { return instructions_; }
    // Slices begun (setSliceEnd calls): a statistic of how often the core is
    // stopped to serve devices.
    std::uint64_t slices() const { return slices_; }
    void addInstructions(std::uint64_t n) { instructions_ += n; }
    // Lets time pass without instructions (the core idles until `t`).
    void idleUntil(VirtualTime t);
    // Called when a model changes state in a way that must end the slice.
    void setSliceBreaker(std::function<void()> breaker) { breaker_ = std::move(breaker); }
    void breakSlice();

    // The core's cycle count at which time reaches `t` (at least the
    // current one).
    std::uint64_t coreCyclesAt(VirtualTime t) const;
    // The core's cycles from now until time reaches `t` (0 once it has).
    std::uint64_t coreCyclesUntil(VirtualTime t) const { return coreCyclesAt(t) - coreCycles_; }

private:
    static bool runsBefore(const Event* a, const Event* b);
    void rebase();
    void insert(Event& event);
    void unlink(Event& event);  // off the queue, where it is
    // After MCLK or the time of the base moved: events held to a cycle get
    // the new time of their cycle.
    void retimeCycleEvents();

    // cyclesToTime(cycles, mclk_) without a 128-bit division where it fits
    // in 64 bits: whole picoseconds per cycle, and the remainder's share
    // (out of line, so that now() inlined where a cycle is a whole number
    // of picoseconds keeps a small frame).
    VirtualTime timeOfCycles(std::uint64_t cycles) const {
        const VirtualTime whole = cycles * picosPerCycle_.divisor();
        if (picosRemainder_ == 0) return whole;
        return timeOfCyclesWithRemainder(cycles, whole);
    }
    [[gnu::noinline]] VirtualTime timeOfCyclesWithRemainder(std::uint64_t cycles, VirtualTime whole) const;
    std::uint64_t cyclesIn(VirtualTime picos, bool roundUp) const;

    std::uint64_t mclk_ = kResetMclk;
    // Whole picoseconds per cycle (and the reciprocal that divides by them).
    Divider picosPerCycle_{kPicosPerSecond / kResetMclk};
    std::uint64_t picosRemainder_ = kPicosPerSecond % kResetMclk;
    std::uint64_t coreCycles_ = 0;
    std::uint64_t instructions_ = 0;
    std::uint64_t slices_ = 0;
    std::uint64_t sliceLimit_ = UINT64_MAX;
    // Cycle anchorCycles_ began at anchorTime_.
    VirtualTime anchorTime_ = 0;
    std::uint64_t anchorCycles_ = 0;
    // cycles() was cycleBase_ when the core's count was baseCoreCycles_
    // (at the anchor or the end of an idle stretch).
    std::uint64_t cycleBase_ = 0;
    std::uint64_t baseCoreCycles_ = 0;
    // Where the last idle stretch ended: now() is never earlier, although
    // the cycle it fell in began before it.
    VirtualTime pinned_ = 0;
    std::uint64_t nextSequence_ = 0;
    std::vector<Event*> queue_;  // the soonest last, where it is taken off
    std::function<void()> breaker_;
};

}  // namespace emu
