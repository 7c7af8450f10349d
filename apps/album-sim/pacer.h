// How album-sim's window runs virtual time against the wall clock: how far
// each of its passes takes the board, and when the next pass comes.
//
// Virtual time follows the wall clock × the speed from an anchor (a wall
// time and the virtual time it stands for).  When the board falls more
// than kMaxLag behind, the anchor moves: virtual time slows rather than
// racing to catch up.  Pause, speed changes and resume move it too.
//
// A pass takes the board towards the anchor's target for its wall time in
// steps of one tick (kTick × the speed) and ends after a step in which what
// the window shows changed.  The LCD's pictures come one a refresh, some
// 59.4 a second, so at 1× a step holds at most one of them and the window
// shows every picture the LCD showed, whenever its passes come.
//
// The passes come a tick apart while something changed (or an input came)
// in the last kActive seconds, and kStillTicks ticks apart otherwise, so
// that a still picture (a photo held for seconds, a menu) wakes the window
// a third as often.  A change that comes while the picture stands still is
// shown at the next pass, up to kStillTicks − 1 ticks after its time; the
// board then stays that far behind the wall clock, each picture shown a
// tick after the one before, until a step finds no change and the board
// catches up.  While sound plays, a pass also comes before the sound's
// queue runs low (audio_out.h); the queue is deeper than the board falls
// behind.  The board runs exactly as it would headless (a pass's end is no
// event of the board's).
#pragma once

#include <algorithm>
#include <optional>
#include <utility>

#include "core/time.h"

namespace sim {

class Pacer {
public:
    static constexpr double kTick = 1.0 / 60;  // s of wall time: a step, and the passes' period while it changes
    static constexpr int kStillTicks = 3;      // the passes' period, in ticks, while nothing changes
    static constexpr double kActive = 0.1;     // s after a change or an input that passes stay a tick apart
    static constexpr double kMaxLag = 0.25;    // s of wall time the board may fall behind

    // What a step of the board found.
    enum class Step {
        Unchanged,  // nothing the window shows changed
        Changed,    // something did: the pass ends to show it
        Stopped,    // the board did not run on (a failure, a halt, the debugger): the pass ends
    };

    explicit Pacer(double speed) : speed_(speed) {}

    double speed() const { return speed_; }
    // From wall time `wall`, at which the board is at `now`, virtual time
    // follows the wall clock × the speed.
    void anchor(double wall, emu::VirtualTime now);
    void setSpeed(double speed, double wall, emu::VirtualTime now);
    // Passes a tick apart whatever changes (while a debugger is served).
    void keepTicking(bool on) { keepTicking_ = on; }

    // A pass at wall time `wall` with the board at `now`: `step(end)` runs
    // the board to the virtual time `end` it is given and says what it
    // found, first at most a tick past `now`, then a tick further each
    // time, until the target for `wall` (or `limit`, if sooner) or a step
    // that did not find the board unchanged.  True when something changed.
    template <typename StepFunction>
    bool pass(double wall, emu::VirtualTime now, std::optional<emu::VirtualTime> limit, StepFunction&& step) {
        const auto [target, stride] = stepsTo(wall, now, limit);
        Step found = Step::Unchanged;
        for (emu::VirtualTime end = now; end < target && found == Step::Unchanged;) {
            end = std::min(target, end + stride);
            found = step(end);
        }
        return passed(wall, found);
    }
    // A pass in which the board does not run (paused, or held by the debugger).
    void rest(double wall);
    // An input came at `wall`: the next pass comes a tick after the last
    // at the latest, and the passes come a tick apart for a while.
    void input(double wall);
    // The next pass comes at `wall` at the latest (the sound's queue runs
    // low then), though not sooner than a tick after the last: passes
    // that come sooner do not fill the queue faster.
    void soonest(double wall) { due_ = std::min(due_, std::max(wall, lastPass_ + kTick)); }

    // The wall time at which the next pass is due.
    double nextPass() const { return due_; }

private:
    // The target of a pass at `wall` (the anchor moved first if the board
    // fell too far behind), and the virtual time a step covers.
    std::pair<emu::VirtualTime, emu::VirtualTime> stepsTo(double wall, emu::VirtualTime now,
                                                          std::optional<emu::VirtualTime> limit);
    bool passed(double wall, Step found);

    double speed_;
    double anchorWall_ = 0;
    emu::VirtualTime anchorVirtual_ = 0;
    double lastPass_ = 0;
    double lastChange_ = 0;
    double due_ = 0;
    bool keepTicking_ = false;
};

}  // namespace sim
