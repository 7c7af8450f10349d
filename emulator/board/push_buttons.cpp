/*
 * Drives a port G pin low while a button's contact is closed: set goes through that button's
 * ContactBounce, which calls drive at each change.
 */
#include "push_buttons.h"

namespace emu {

PushButtons::PushButtons(Gpio& gpio, Timing& timing) : gpio_(gpio) {
    for (Button b : {Button::Left, Button::Right})
        contacts_[b == Button::Left ? 0 : 1] = std::make_unique<ContactBounce>(
            timing, b == Button::Left ? "left push button bounce" : "right push button bounce",
            [this, b](bool closed) { drive(b, closed); });
}

void PushButtons::drive(Button button, bool low) {
    // An open contact leaves the pin undriven, not high.
    gpio_.setInput(Port::G, pin(button), low ? std::optional<bool>(false) : std::nullopt);
}

void PushButtons::set(Button button, bool down) { contacts_[button == Button::Left ? 0 : 1]->set(down, bounceSpan_); }

}  // namespace emu
