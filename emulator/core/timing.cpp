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

VirtualTime Timing::now() const {
    std::uint64_t cycles = (instructions_ - baseInstructions_) * kCyclesPerInstruction;
    return baseTime_ + cyclesToTime(cycles, mclk_);
}

void Timing::rebase() {
    baseTime_ = now();
    baseInstructions_ = instructions_;
}

void Timing::setMclk(std::uint64_t hz) {
    if (hz == mclk_) return;
    rebase();
    mclk_ = hz;
    breakSlice();
}

std::uint64_t Timing::instructionsAt(VirtualTime t) const {
    if (t <= baseTime_) return instructions_;
    // Round up: the slice ends at the first instruction at or after t.
    auto span = static_cast<unsigned __int128>(t - baseTime_) * mclk_;
    auto perInstruction = static_cast<unsigned __int128>(kPicosPerSecond) * kCyclesPerInstruction;
    auto count = static_cast<std::uint64_t>((span + perInstruction - 1) / perInstruction);
    return std::max(instructions_, baseInstructions_ + count);
}

void Timing::idleUntil(VirtualTime t) {
    if (t <= now()) return;
    baseTime_ = t;
    baseInstructions_ = instructions_;
}

void Timing::scheduleAt(Event& event, VirtualTime when) {
    cancel(event);
    event.when = when;
    event.scheduled = true;
    event.sequence_ = nextSequence_++;
    auto pos = std::upper_bound(queue_.begin(), queue_.end(), &event, [](const Event* a, const Event* b) {
        if (earlier(a, b)) return true;
        if (earlier(b, a)) return false;
        return a->sequence_ < b->sequence_;
    });
    queue_.insert(pos, &event);
    std::uint64_t due = instructionsAt(when);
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
