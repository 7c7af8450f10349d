// The contact bounce of a switch on the board (a push button, a key of the
// keypad, the touch panel's plates): with a bounce span set, a close or
// open does not settle at once; the contact changes
//     at 0, 10 %, 25 %, 45 % and 70 % of the span
// (alternating, starting with the new state, so the last change is to the
// new state) and then stays.  The pattern is fixed, so runs stay
// deterministic; a span of 0 switches bounce off.  A new close or open
// during the bounce of the previous one starts its own.
#pragma once

#include <functional>
#include <string>

#include "core/timing.h"

namespace emu {

class ContactBounce {
public:
    // `drive` puts the contact closed or open, as it bounces.
    ContactBounce(Timing& timing, std::string name, std::function<void(bool closed)> drive);
    ~ContactBounce() { timing_.cancel(change_); }
    ContactBounce(const ContactBounce&) = delete;
    ContactBounce& operator=(const ContactBounce&) = delete;

    // The switch is closed (or opened) from now on, after its bounce.
    void set(bool closed, VirtualTime span);
    bool closed() const { return closed_; }

private:
    void step();

    Timing& timing_;
    std::string name_;
    std::function<void(bool)> drive_;
    Event change_;
    bool closed_ = false;
    VirtualTime span_ = 0;
    int step_ = 0;  // bounce changes already made
};

}  // namespace emu
