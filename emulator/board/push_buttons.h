// The S3CEV40's two push buttons: left on PG6 (EINT6), right on PG7
// (EINT7).  A held button pulls its pin low; a released one leaves it to
// the pin's pull-up.  The chip's external-interrupt logic turns the falling
// edge into a request of EINT6 or EINT7 (EXTINTPND bit 2 or 3, both on the
// shared EINT4/5/6/7 source).
//
// Contact bounce: with a bounce span set, a press or release does not
// settle at once; the pin changes level
//     at 0, 10 %, 25 %, 45 % and 70 % of the span
// (alternating, starting with the new level, so the last change is to the
// new level) and then stays.  The pattern is fixed, so runs stay
// deterministic; a span of 0 (the default) switches bounce off.  A new
// press or release during the bounce of the previous one starts its own.
#pragma once

#include <array>

#include "core/timing.h"
#include "soc/gpio.h"

namespace emu {

enum class Button { Left, Right };

class PushButtons {
public:
    static constexpr int kLeftPin = 6;
    static constexpr int kRightPin = 7;

    PushButtons(Gpio& gpio, Timing& timing);

    // The host holds (down) or lets go of a button.
    void set(Button button, bool down);
    bool held(Button button) const { return state(button).held; }
    // How long a press or release bounces (0: no bounce).
    void setBounce(VirtualTime span) { bounceSpan_ = span; }
    VirtualTime bounce() const { return bounceSpan_; }

    static int pin(Button button) { return button == Button::Left ? kLeftPin : kRightPin; }

private:
    struct State {
        bool held = false;
        int step = 0;  // bounce changes already made
        Event change;
    };
    State& state(Button b) { return buttons_[b == Button::Left ? 0 : 1]; }
    const State& state(Button b) const { return buttons_[b == Button::Left ? 0 : 1]; }
    void drive(Button button, bool low);
    void bounceStep(Button button);

    Gpio& gpio_;
    Timing& timing_;
    VirtualTime bounceSpan_ = 0;
    std::array<State, 2> buttons_;
};

}  // namespace emu
