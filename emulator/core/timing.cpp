#include "timing.h"

#include <algorithm>

namespace emu {

namespace {

std::uint64_t ceilDiv(unsigned __int128 a, unsigned __int128 b) { return static_cast<std::uint64_t>((a + b - 1) / b); }

}  // namespace

// By time, then priority, then scheduling order.
bool Timing::runsBefore(const Event* a, const Event* b) {
    if (a->when != b->when) return a->when < b->when;
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->sequence_ < b->sequence_;
}

VirtualTime Timing::timeOfCycle(std::uint64_t cycle) const {
    if (cycle <= cycles()) return now();
    // Rounded up, so that cycles() has reached `cycle` at that time.
    const std::uint64_t n = cycle - anchorCycles_;
    VirtualTime exact;
    if (picosRemainder_ == 0 && !__builtin_mul_overflow(n, picosPerCycle_.divisor(), &exact))
        return anchorTime_ + exact;
    return anchorTime_ + ceilDiv(static_cast<unsigned __int128>(n) * kPicosPerSecond, mclk_);
}

VirtualTime Timing::timeOfCyclesWithRemainder(std::uint64_t cycles, VirtualTime whole) const {
    if (cycles <= UINT64_MAX / picosRemainder_) return whole + cycles * picosRemainder_ / mclk_;
    return cyclesToTime(cycles, mclk_);
}

// Whole cycles in `picos` (rounded down, or up), by the reciprocal when a
// cycle lasts a whole number of picoseconds (15,625 at 64 MHz).
std::uint64_t Timing::cyclesIn(VirtualTime picos, bool roundUp) const {
    if (picosRemainder_ == 0) {
        const std::uint64_t whole = picosPerCycle_.quotient(picos);
        return whole + (roundUp && picos != whole * picosPerCycle_.divisor());
    }
    const unsigned __int128 scaled = static_cast<unsigned __int128>(picos) * mclk_;
    return roundUp ? ceilDiv(scaled, kPicosPerSecond) : static_cast<std::uint64_t>(scaled / kPicosPerSecond);
}

void Timing::rebase() {
    VirtualTime t = now();
    std::uint64_t c = cycles();
    anchorTime_ = pinned_ = t;
    anchorCycles_ = cycleBase_ = c;
    baseCoreCycles_ = coreCycles_;
}

void Timing::setMclk(std::uint64_t hz) {
    if (hz == mclk_) return;
    rebase();
    mclk_ = hz;
    picosPerCycle_ = Divider(kPicosPerSecond / hz);
    picosRemainder_ = kPicosPerSecond % hz;
    retimeCycleEvents();
    breakSlice();
}

void Timing::stall(VirtualTime duration) {
    rebase();
    anchorTime_ += duration;
    pinned_ = anchorTime_;
    retimeCycleEvents();
    breakSlice();
}

void Timing::retimeCycleEvents() {
    for (Event* e : queue_)
        if (e->byCycle_) e->when = timeOfCycle(e->cycle_);
    std::sort(queue_.begin(), queue_.end(), [](const Event* a, const Event* b) { return runsBefore(b, a); });
}

// The first count of the core's cycles at which now() reaches t.
std::uint64_t Timing::coreCyclesAt(VirtualTime t) const {
    if (t <= now()) return coreCycles_;
    const std::uint64_t cycle = anchorCycles_ + cyclesIn(t - anchorTime_, true);
    return std::max(coreCycles_, baseCoreCycles_ + (cycle - cycleBase_));
}

// The clock runs on while the core idles: the cycles of the stretch are
// those that have begun by `t`, counted from the anchor.
void Timing::idleUntil(VirtualTime t) {
    if (t <= now()) return;
    cycleBase_ = anchorCycles_ + cyclesIn(t - anchorTime_, false);
    baseCoreCycles_ = coreCycles_;
    pinned_ = t;
}

void Timing::scheduleAt(Event& event, VirtualTime when) {
    cancel(event);
    event.when = when;
    event.byCycle_ = false;
    insert(event);
}

void Timing::scheduleAtCycle(Event& event, std::uint64_t cycle) {
    cancel(event);
    event.when = timeOfCycle(cycle);
    event.cycle_ = cycle;
    event.byCycle_ = true;
    insert(event);
}

void Timing::insert(Event& event) {
    event.scheduled = true;
    event.sequence_ = nextSequence_++;
    // After the events that run before it, looked for from the soonest: a
    // device's next event is mostly among the soonest.
    auto at = queue_.end();
    while (at != queue_.begin() && runsBefore(at[-1], &event)) --at;
    queue_.insert(at, &event);
    if (!event.stopsCore) return;
    std::uint64_t due = coreCyclesAt(event.when);
    if (due < sliceLimit_) sliceLimit_ = due;
}

void Timing::unlink(Event& event) {
    queue_.erase(std::find(queue_.rbegin(), queue_.rend(), &event).base() - 1);
    event.scheduled = false;
}

std::optional<VirtualTime> Timing::nextEventTime() const {
    for (auto e = queue_.rbegin(); e != queue_.rend(); ++e)
        if ((*e)->stopsCore) return (*e)->when;
    return std::nullopt;
}

void Timing::runDue() {
    while (!queue_.empty() && queue_.back()->when <= now()) {
        Event* event = queue_.back();
        queue_.pop_back();
        event->scheduled = false;
        event->callback(now() - event->when);
    }
}

void Timing::breakSlice() {
    sliceLimit_ = coreCycles_;
    if (breaker_) breaker_();
}

}  // namespace emu
