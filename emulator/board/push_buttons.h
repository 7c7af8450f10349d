// The S3CEV40's two push buttons: left on PG6 (EINT6), right on PG7
// (EINT7).  A held button pulls its pin low; a released one leaves it to
// the pin's pull-up.  The chip's external-interrupt logic turns the falling
// edge into a request of EINT6 or EINT7 (EXTINTPND bit 2 or 3, both on the
// shared EINT4/5/6/7 source).
//
// Contact bounce: with a bounce span set, a press or release bounces as
// board/contact_bounce.h describes; a span of 0 (the default) switches it
// off.
#pragma once

#include <array>
#include <memory>

#include "board/contact_bounce.h"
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
    bool held(Button button) const { return contact(button).closed(); }
    // How long a press or release bounces (0: no bounce).
    void setBounce(VirtualTime span) { bounceSpan_ = span; }
    VirtualTime bounce() const { return bounceSpan_; }

    static int pin(Button button) { return button == Button::Left ? kLeftPin : kRightPin; }

private:
    const ContactBounce& contact(Button b) const { return *contacts_[b == Button::Left ? 0 : 1]; }
    // Held: the contact grounds the pin.  Released: nothing drives it.
    void drive(Button button, bool low);

    Gpio& gpio_;
    VirtualTime bounceSpan_ = 0;
    std::array<std::unique_ptr<ContactBounce>, 2> contacts_;
};

}  // namespace emu
