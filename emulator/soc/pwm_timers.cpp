/*
 * Models six down-counters without an event per tick: a timer keeps its count at an anchor cycle,
 * and its present value is computed from the cycles elapsed since. One scheduled event per running
 * timer marks its next zero, where the interrupt line is pulsed and the timer either stops or goes
 * on with a reload. Writes to the control and configuration registers first settle all timers
 * under the old settings, then apply the new ones and reschedule. A write to a buffer register
 * changes only the stored value, which waits for a manual update or an auto-reload zero.
 */
#include "pwm_timers.h"

#include <string>

namespace emu {

namespace {

constexpr std::uint32_t kTconMask = 0x07ffff1f;
constexpr std::uint32_t kDeadZone = 1u << 4;

enum class Kind { Buffer, Compare, Observation };
struct TimerRegister {
    int timer;
    Kind kind;
};

// Timers 0 to 4 have TCNTBn, TCMPBn and TCNTOn, three words per timer from
// TCNTB0; timer 5 has no compare register.
bool decode(std::uint32_t offset, TimerRegister& r) {
    if (offset == PwmTimers::TCNTB5 || offset == PwmTimers::TCNTO5) {
        r = {5, offset == PwmTimers::TCNTB5 ? Kind::Buffer : Kind::Observation};
        return true;
    }
    if (offset < PwmTimers::TCNTB0 || offset >= PwmTimers::TCNTB5 || offset % 4) return false;
    // Offset 0x20 gives index 5: timer 1, kind 2, Observation. The cast relies on Kind listing its
    // values in the order of the registers.
    std::uint32_t index = (offset - PwmTimers::TCNTB0) / 4;
    r = {static_cast<int>(index / 3), static_cast<Kind>(index % 3)};
    return true;
}

// The TCON group of timer n.
struct Control {
    bool start, manual, inverter, autoReload;
};

Control control(std::uint32_t tcon, int n) {
    if (n == 5) return {(tcon >> 24 & 1) != 0, (tcon >> 25 & 1) != 0, false, (tcon >> 26 & 1) != 0};
    // Timer 0 uses shift 0, timer 1 shift 8 and timer 4 shift 20; bits 7:4 belong to no timer,
    // hence the extra 4.
    std::uint32_t group = tcon >> (n == 0 ? 0 : 4 * n + 4);
    return {(group & 1) != 0, (group & 2) != 0, (group & 4) != 0, (group & 8) != 0};
}

}  // namespace

PwmTimers::PwmTimers(Bus& bus, Timing& timing, std::array<InterruptLine, 6> lines)
    : bus_(bus), timing_(timing), lines_(lines) {
    static const char* const names[kTimers] = {"timer 0 reaches 0", "timer 1 reaches 0", "timer 2 reaches 0",
                                               "timer 3 reaches 0", "timer 4 reaches 0", "timer 5 reaches 0"};
    for (int n = 0; n < kTimers; ++n) {
        timers_[n].event.name = names[n];
        // The callbacks capture this, so the object must stay at its address while its events can
        // run.
        timers_[n].event.callback = [this, n](VirtualTime) { reachZero(n); };
    }
}

void PwmTimers::reset() {
    tcfg0_ = tcfg1_ = tcon_ = 0;
    // anchor and zeroAt keep their old values, as they are consulted only while a timer counts or
    // has its event scheduled.
    for (Timer& t : timers_) {
        timing_.cancel(t.event);
        t.buffer = t.compare = t.count = t.reload = 0;
        t.autoReload = t.counting = false;
    }
}

std::uint64_t PwmTimers::tickCycles(int n) const {
    std::uint64_t prescaler = (tcfg0_ >> (8 * (n / 2))) & 0xff;
    std::uint32_t code = (tcfg1_ >> (4 * n)) & 0xf;
    // Code 0 gives 2, code 3 gives 16, and codes from 4 up give 32. The tick is therefore at least
    // 2 cycles, and callers can divide by it.
    std::uint64_t divider = code >= 4 ? 32 : 2u << code;
    return (prescaler + 1) * divider;
}

std::uint32_t PwmTimers::valueAt(int n, std::uint64_t cycle) const {
    const Timer& t = timers_[n];
    if (!t.counting) return t.count;
    std::uint64_t ticks = (cycle - t.anchor) / tickCycles(n);
    if (ticks <= t.count) return t.count - static_cast<std::uint32_t>(ticks);
    if (!t.autoReload) return 0;
    // With count 3 and reload 5, tick 3 reads 0, tick 4 reads 5, tick 9 reads 0 and tick 10 reads
    // 5 again: a period is reload + 1 ticks.
    std::uint64_t sinceReload = (ticks - t.count - 1) % (t.reload + 1ull);
    return t.reload - static_cast<std::uint32_t>(sinceReload);
}

std::uint32_t PwmTimers::observation(int n) const { return valueAt(n, timing_.cycles()); }

void PwmTimers::catchUp(int n) {
    Timer& t = timers_[n];
    if (t.event.scheduled && t.zeroAt <= timing_.cycles()) {
        // Cancelled first, because reachZero may schedule the same event again.
        timing_.cancel(t.event);
        reachZero(n);
    }
}

void PwmTimers::rebase(int n) {
    catchUp(n);
    Timer& t = timers_[n];
    if (!t.counting) return;
    std::uint64_t now = timing_.cycles();
    // Taken before the anchor moves, since valueAt measures from the anchor. With a 32-cycle tick
    // and 100 cycles elapsed the anchor then advances by 96, and the 4 cycles left still count
    // towards the next tick.
    std::uint32_t value = valueAt(n, now);
    t.anchor += (now - t.anchor) / tickCycles(n) * tickCycles(n);
    t.count = value;
}

void PwmTimers::schedule(int n) {
    Timer& t = timers_[n];
    timing_.cancel(t.event);
    if (!t.counting) return;
    // A count resting at 0 needs one tick to take the reload and then reload ticks to come down:
    // 10 ticks for a reload of 9.
    std::uint64_t ticks = t.count > 0 ? t.count : t.reload + 1ull;
    t.zeroAt = t.anchor + ticks * tickCycles(n);
    timing_.scheduleAtCycle(t.event, t.zeroAt);
}

void PwmTimers::reachZero(int n) {
    Timer& t = timers_[n];
    // The due cycle is used, not the current one, so an event that runs late does not lengthen the
    // following period.
    t.anchor = t.zeroAt;
    t.count = 0;
    lines_[n].pulse();
    if (!t.autoReload) {
        t.counting = false;
        return;
    }
    t.reload = t.buffer;
    schedule(n);
}

void PwmTimers::writeControl(std::uint32_t value) {
    // Zeros already due must be handled with the old auto-reload flag, which the loop below
    // overwrites.
    for (int n = 0; n < kTimers; ++n) rebase(n);
    std::uint32_t old = tcon_;
    tcon_ = value & kTconMask;
    if (tcon_ & kDeadZone) bus_.unimplemented(*this, "dead zone of timers 0 and 1");
    for (int n = 0; n < kTimers; ++n) {
        Timer& t = timers_[n];
        Control was = control(old, n);
        Control now = control(tcon_, n);
        if (now.inverter) bus_.unimplemented(*this, "output inverter (the TOUT pins are not modelled)");
        t.autoReload = now.autoReload;
        if (now.manual) t.count = t.reload = t.buffer;
        bool running = now.start && !now.manual;
        if (!running) {
            t.counting = false;
        } else if (was.manual || !was.start) {
            t.counting = t.count > 0 || t.autoReload;
            t.anchor = timing_.cycles();
        } else if (t.count == 0 && !t.autoReload) {
            t.counting = false;  // auto-reload switched off while resting at 0
        }
        schedule(n);
    }
}

// `reg` is tcfg0_ or tcfg1_, which tickCycles reads: elapsed ticks are settled at the old rate
// before the assignment, and the next zeros are placed at the new rate after it.
void PwmTimers::writeConfig(std::uint32_t& reg, std::uint32_t value) {
    for (int n = 0; n < kTimers; ++n) rebase(n);
    reg = value;
    for (int n = 0; n < kTimers; ++n) schedule(n);
}

std::uint32_t PwmTimers::read(std::uint32_t offset, unsigned) {
    TimerRegister r;
    // Unknown offsets are reported here and not in peek, which quietly returns 0 for them.
    if (offset != TCFG0 && offset != TCFG1 && offset != TCON && !decode(offset, r))
        bus_.guestError(*this, "read at unknown offset " + hex32(offset));
    return peek(offset);
}

std::uint32_t PwmTimers::peek(std::uint32_t offset) const {
    switch (offset) {
        case TCFG0: return tcfg0_;
        case TCFG1: return tcfg1_;
        case TCON: return tcon_;
        default: break;
    }
    TimerRegister r;
    if (!decode(offset, r)) return 0;
    switch (r.kind) {
        case Kind::Buffer: return timers_[r.timer].buffer;
        case Kind::Compare: return timers_[r.timer].compare;
        case Kind::Observation: return observation(r.timer);
    }
    return 0;
}

void PwmTimers::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case TCFG0: writeConfig(tcfg0_, value); return;
        case TCFG1:
            if (value & 0x0f000000) bus_.unimplemented(*this, "DMA request of a timer (TCFG1 27:24)");
            writeConfig(tcfg1_, value & 0x0fffffff);
            return;
        case TCON: writeControl(value); return;
        default: break;
    }
    TimerRegister r;
    if (!decode(offset, r)) {
        bus_.guestError(*this, "write at unknown offset " + hex32(offset));
        return;
    }
    switch (r.kind) {
        case Kind::Buffer: timers_[r.timer].buffer = value & 0xffff; break;
        case Kind::Compare: timers_[r.timer].compare = value & 0xffff; break;
        case Kind::Observation: bus_.guestError(*this, "write to the read-only TCNTO" + std::to_string(r.timer)); break;
    }
}

}  // namespace emu
