/*
 * Keeps inputs in a map ordered by time and has one timing event fire for the earliest of them.
 * The input calls all end in at(), which stores a closure and moves the event; fire() runs what is
 * due and sets the event for the rest. The board is held by reference and must outlive the
 * schedule.
 */
#include "harness/input_schedule.h"

namespace emu {

InputSchedule::InputSchedule(S3cev40& board, VirtualTime origin) : board_(board), origin_(origin) {
    event_.name = "scheduled input";
    event_.callback = [this](VirtualTime) { fire(); };
}

// The event's callback holds this, so it must not stay queued.
InputSchedule::~InputSchedule() { board_.timing().cancel(event_); }

void InputSchedule::at(VirtualTime when, std::function<void()> action) {
    // The sequence number keeps keys unique, so inputs for the same time are all kept and run in
    // call order.
    actions_.emplace(std::make_pair(origin_ + when, sequence_++), std::move(action));
    reschedule();
}

void InputSchedule::reschedule() {
    Timing& timing = board_.timing();
    if (actions_.empty()) {
        timing.cancel(event_);
        return;
    }
    const VirtualTime first = std::max(actions_.begin()->first.first, timing.now());
    if (event_.scheduled && event_.when == first) return;
    timing.cancel(event_);
    timing.scheduleAt(event_, first);
}

// Runs every action due now, in order; an action may schedule more.
void InputSchedule::fire() {
    const VirtualTime now = board_.timing().now();
    while (!actions_.empty() && actions_.begin()->first.first <= now) {
        std::function<void()> action = std::move(actions_.begin()->second);
        // Taken out before it runs, because the action may call at() and change the map; what it
        // adds for now still runs in this loop.
        actions_.erase(actions_.begin());
        action();
    }
    reschedule();
}

void InputSchedule::touch(VirtualTime when, double x, double y) {
    at(when, [this, x, y] { board_.touchPanel().touch(x, y); });
}

void InputSchedule::release(VirtualTime when) {
    at(when, [this] { board_.touchPanel().release(); });
}

void InputSchedule::key(VirtualTime when, int code, bool down) {
    at(when, [this, code, down] { board_.keypad().set(code, down); });
}

void InputSchedule::button(VirtualTime when, Button b, bool down) {
    at(when, [this, b, down] { board_.buttons().set(b, down); });
}

void InputSchedule::tap(VirtualTime when, double x, double y, VirtualTime duration) {
    touch(when, x, y);
    release(when + duration);
}

void InputSchedule::pressKey(VirtualTime when, int code, VirtualTime duration) {
    key(when, code, true);
    key(when + duration, code, false);
}

void InputSchedule::pressButton(VirtualTime when, Button b, VirtualTime duration) {
    button(when, b, true);
    button(when + duration, b, false);
}

void InputSchedule::drag(VirtualTime when, std::pair<double, double> from, std::pair<double, double> to,
                         VirtualTime duration, int steps) {
    // Avoids a division by zero. With 10 steps over 200 ms from x = 100 to 200, i = 5 gives x =
    // 150 at 100 ms. The release shares the last touch's time and follows it by sequence number.
    if (steps < 1) steps = 1;
    for (int i = 0; i <= steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        touch(when + duration * static_cast<VirtualTime>(i) / static_cast<VirtualTime>(steps),
              from.first + (to.first - from.first) * f, from.second + (to.second - from.second) * f);
    }
    release(when + duration);
}

}  // namespace emu
