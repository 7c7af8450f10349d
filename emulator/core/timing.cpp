#include "timing.h"

#include <algorithm>

namespace emu {

namespace {

bool earlier(const Event* a, const Event* b) {
    if (a->when != b->when) return a->when < b->when;
    if (a->priority != b->priority) return a->priority < b->priority;
    return false;
}

}  // namespace

bool Timing::runsBefore(const Event* a, const Event* b) {
    if (earlier(a, b)) return true;
    if (earlier(b, a)) return false;
    return a->sequence_ < b->sequence_;
}

VirtualTime Timing::now() const {
    std::uint64_t cycles = (instructions_ - baseInstructions_) * kCyclesPerInstruction;
    return baseTime_ + cyclesToTime(cycles, mclk_);
}

std::uint64_t Timing::cycles() const {
    return baseCycles_ + (instructions_ - baseInstructions_) * kCyclesPerInstruction;
}

VirtualTime Timing::timeOfCycle(std::uint64_t cycle) const {
    std::uint64_t current = cycles();
    if (cycle <= current) return now();
    // Rounded up, so that cycles() has reached `cycle` at that time.
    auto span = static_cast<unsigned __int128>(cycle - baseCycles_) * kPicosPerSecond;
    return baseTime_ + static_cast<VirtualTime>((span + mclk_ - 1) / mclk_);
}

void Timing::rebase() {
    baseCycles_ = cycles();
    baseTime_ = now();
    baseInstructions_ = instructions_;
}

void Timing::setMclk(std::uint64_t hz) {
    if (hz == mclk_) return;
    rebase();
    mclk_ = hz;
    retimeCycleEvents();
    breakSlice();
}

void Timing::stall(VirtualTime duration) {
    rebase();
    baseTime_ += duration;
    retimeCycleEvents();
    breakSlice();
}

void Timing::retimeCycleEvents() {
    for (Event* e : queue_)
        if (e->byCycle_) e->when = timeOfCycle(e->cycle_);
    std::stable_sort(queue_.begin(), queue_.end(), runsBefore);
}

std::uint64_t Timing::instructionsAt(VirtualTime t) const {
    if (t <= baseTime_) return instructions_;
    // Round up: the slice ends at the first instruction at or after t.
    auto span = static_cast<unsigned __int128>(t - baseTime_) * mclk_;
    auto perInstruction = static_cast<unsigned __int128>(kPicosPerSecond) * kCyclesPerInstruction;
    auto count = static_cast<std::uint64_t>((span + perInstruction - 1) / perInstruction);
    return std::max(instructions_, baseInstructions_ + count);
}

// The clock runs while the core idles: the cycles of the stretch are
// counted whole (a fraction of a cycle is dropped, the same in every run).
void Timing::idleUntil(VirtualTime t) {
    VirtualTime from = now();
    if (t <= from) return;
    baseCycles_ = cycles() + timeToCycles(t - from, mclk_);
    baseTime_ = t;
    baseInstructions_ = instructions_;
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
    queue_.insert(std::upper_bound(queue_.begin(), queue_.end(), &event, runsBefore), &event);
    std::uint64_t due = instructionsAt(event.when);
    if (due < sliceLimit_) sliceLimit_ = due;
}

void Timing::cancel(Event& event) {
    if (!event.scheduled) return;
    queue_.erase(std::find(queue_.begin(), queue_.end(), &event));
    event.scheduled = false;
}

std::optional<VirtualTime> Timing::nextEventTime() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front()->when;
}

void Timing::runDue() {
    while (!queue_.empty() && queue_.front()->when <= now()) {
        Event* event = queue_.front();
        queue_.erase(queue_.begin());
        event->scheduled = false;
        event->callback(now() - event->when);
    }
}

void Timing::breakSlice() {
    sliceLimit_ = instructions_;
    if (breaker_) breaker_();
}

}  // namespace emu
