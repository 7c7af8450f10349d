// Inputs at virtual times: touches, keys and push buttons that a test (or
// a soak run) lays out beforehand and that the board's scheduler delivers
// at their exact times, between two instructions, whatever the steps the
// board is run in.
//
//     emu::InputSchedule in(fw.board());    // times since reset
//     in.pressKey(emu::milliseconds(500), 3, emu::milliseconds(100));
//     in.tap(emu::seconds(1), 160, 120, emu::milliseconds(200));
//     fw.run(emu::seconds(2));
//
// Inputs at the same time happen in the order they were scheduled.  One
// timing event serves the whole schedule: it is due at the earliest input
// and moves on to the next.  A time already past happens at the next
// instruction boundary.  Inputs still pending when the schedule is
// destroyed are dropped; a held input is then left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "board/s3cev40.h"

namespace emu {

class InputSchedule {
public:
    // Times are counted from `origin`: reset by default; a test that lays
    // inputs out around a call passes the time now.
    explicit InputSchedule(S3cev40& board, VirtualTime origin = 0);
    ~InputSchedule();
    InputSchedule(const InputSchedule&) = delete;
    InputSchedule& operator=(const InputSchedule&) = delete;

    // The touchscreen at (x, y) LCD pixels (pixel i spans [i, i + 1));
    // a touch while touched moves it.
    void touch(VirtualTime at, double x, double y);
    void release(VirtualTime at);
    void key(VirtualTime at, int code, bool down);
    void button(VirtualTime at, Button button, bool down);

    // Held from `at` for `duration`, then let go.
    void tap(VirtualTime at, double x, double y, VirtualTime duration);
    void pressKey(VirtualTime at, int code, VirtualTime duration);
    void pressButton(VirtualTime at, Button b, VirtualTime duration);
    // A touch at `from` that moves in `steps` even steps to `to` over
    // `duration`, then is released.
    void drag(VirtualTime at, std::pair<double, double> from, std::pair<double, double> to, VirtualTime duration,
              int steps = 10);

    // Any host action at a time (a frame or console text a test delivers).
    void at(VirtualTime when, std::function<void()> action);
    // Inputs not yet delivered.
    std::size_t pending() const { return actions_.size(); }

private:
    void fire();
    void reschedule();

    S3cev40& board_;
    VirtualTime origin_;
    Event event_;
    // By time, then by order of scheduling.
    std::map<std::pair<VirtualTime, std::uint64_t>, std::function<void()>> actions_;
    std::uint64_t sequence_ = 0;
};

}  // namespace emu
