#include "contact_bounce.h"

namespace emu {

namespace {

// Times of the changes of one bounce, in hundredths of the span.
constexpr int kBouncePercent[] = {0, 10, 25, 45, 70};
constexpr int kBounceSteps = sizeof kBouncePercent / sizeof kBouncePercent[0];
constexpr VirtualTime kHundred = 100;

// The time of change `step` from the close or open, for a bounce of `span`.
VirtualTime changeTime(VirtualTime span, int step) { return span * kBouncePercent[step] / kHundred; }

}  // namespace

ContactBounce::ContactBounce(Timing& timing, std::string name, std::function<void(bool closed)> drive)
    : timing_(timing), name_(std::move(name)), drive_(std::move(drive)) {
    change_.name = name_.c_str();
    change_.callback = [this](VirtualTime) { step(); };
}

void ContactBounce::set(bool closed, VirtualTime span) {
    if (closed_ == closed) return;
    closed_ = closed;
    timing_.cancel(change_);
    drive_(closed);
    if (span == 0) return;
    span_ = span;
    step_ = 1;
    timing_.schedule(change_, changeTime(span_, 1));
}

void ContactBounce::step() {
    // Odd steps go back to the old state, even ones to the new.
    const bool towardsNew = step_ % 2 == 0;
    drive_(towardsNew ? closed_ : !closed_);
    if (++step_ < kBounceSteps) timing_.schedule(change_, changeTime(span_, step_) - changeTime(span_, step_ - 1));
}

}  // namespace emu
