#include "pacer.h"

#include <algorithm>

namespace sim {

namespace {

emu::VirtualTime virtualSpan(double wallSeconds, double speed) {
    return static_cast<emu::VirtualTime>(wallSeconds * speed * static_cast<double>(emu::kPicosPerSecond));
}

}  // namespace

void Pacer::anchor(double wall, emu::VirtualTime now) {
    anchorWall_ = wall;
    anchorVirtual_ = now;
}

void Pacer::setSpeed(double speed, double wall, emu::VirtualTime now) {
    speed_ = speed;
    anchor(wall, now);
}

std::pair<emu::VirtualTime, emu::VirtualTime> Pacer::stepsTo(double wall, emu::VirtualTime now,
                                                             std::optional<emu::VirtualTime> limit) {
    const double behind = (wall - anchorWall_) * speed_ - emu::toMilliseconds(now - anchorVirtual_) / 1000;
    if (behind > kMaxLag * speed_) anchor(wall - kMaxLag, now);
    emu::VirtualTime target = anchorVirtual_ + virtualSpan(wall - anchorWall_, speed_);
    if (limit) target = std::min(target, *limit);
    return {target, std::max<emu::VirtualTime>(1, virtualSpan(kTick, speed_))};
}

bool Pacer::passed(double wall, Step found) {
    if (found == Step::Changed) lastChange_ = wall;
    rest(wall);
    return found == Step::Changed;
}

void Pacer::rest(double wall) {
    lastPass_ = wall;
    const double period = (keepTicking_ || wall - lastChange_ < kActive ? 1 : kStillTicks) * kTick;
    // From the time this pass was due, so that late passes do not add up
    // (the passes come as often as the LCD's pictures, a little more);
    // from now after a stall of a period or more.
    due_ = wall - due_ < period ? due_ + period : wall + period;
}

void Pacer::input(double wall) {
    lastChange_ = wall;
    soonest(wall);
}

}  // namespace sim
