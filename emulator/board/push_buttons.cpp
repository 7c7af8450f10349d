#include "push_buttons.h"

namespace emu {

namespace {

// Times of the level changes of one bounce, in hundredths of the span.
constexpr int kBouncePercent[] = {0, 10, 25, 45, 70};
constexpr int kBounceSteps = sizeof kBouncePercent / sizeof kBouncePercent[0];

}  // namespace

PushButtons::PushButtons(Gpio& gpio, Timing& timing) : gpio_(gpio), timing_(timing) {
    for (Button b : {Button::Left, Button::Right}) {
        State& s = state(b);
        s.change.name = b == Button::Left ? "left push button bounce" : "right push button bounce";
        s.change.callback = [this, b](VirtualTime) { bounceStep(b); };
    }
}

// Held: the contact grounds the pin.  Released: nothing drives it.
void PushButtons::drive(Button button, bool low) {
    gpio_.setInput(Port::G, pin(button), low ? std::optional<bool>(false) : std::nullopt);
}

void PushButtons::set(Button button, bool down) {
    State& s = state(button);
    if (s.held == down) return;
    s.held = down;
    timing_.cancel(s.change);
    drive(button, down);
    if (bounceSpan_ == 0) return;
    s.step = 1;
    timing_.schedule(s.change, bounceSpan_ * kBouncePercent[1] / 100);
}

void PushButtons::bounceStep(Button button) {
    State& s = state(button);
    // Odd steps go back to the old level, even ones to the new.
    bool towardsNew = s.step % 2 == 0;
    drive(button, towardsNew ? s.held : !s.held);
    if (++s.step < kBounceSteps) {
        VirtualTime at = bounceSpan_ * kBouncePercent[s.step] / 100 - bounceSpan_ * kBouncePercent[s.step - 1] / 100;
        timing_.schedule(s.change, at);
    }
}

}  // namespace emu
