/*
 * Models the countdown without doing work per tick. The state is a count and the cycle it was true
 * at; a read derives the present count from the cycles elapsed since, and one scheduled event
 * marks the moment it runs out. Register writes that alter the running timer go through restart,
 * which rebases both values and replaces the event.
 */
#include "watchdog.h"

#include <algorithm>

namespace emu {

namespace {

constexpr std::uint32_t kEnable = 1u << 5;
constexpr std::uint32_t kInterrupt = 1u << 2;
constexpr std::uint32_t kReset = 1u << 0;

}  // namespace

Watchdog::Watchdog(Bus& bus, Timing& timing, InterruptLine line, std::function<void()> resetBoard)
    : bus_(bus), timing_(timing), line_(line), resetBoard_(std::move(resetBoard)) {
    event_.name = "watchdog count reaches 0";
    event_.callback = [this](VirtualTime) { expire(); };
    reset();
}

void Watchdog::reset() {
    prescaler_ = 0x80;
    divisionCode_ = 0;
    enabled_ = true;
    interrupt_ = false;
    resetEnabled_ = true;
    reload_ = 0x8000;
    restart(0x8000);
}

std::uint32_t Watchdog::count() const {
    if (!enabled_) return count_;
    // Whole ticks only: with prescaler 0x80 and division code 0 a tick is 129 * 16 = 2064 cycles,
    // so 5000 cycles after the anchor 2 ticks have passed and 0x8000 reads 0x7ffe.
    std::uint64_t ticks = (timing_.cycles() - anchor_) / tickCycles();
    return ticks >= count_ ? 0 : count_ - static_cast<std::uint32_t>(ticks);
}

void Watchdog::restart(std::uint32_t count) {
    count_ = count;
    anchor_ = timing_.cycles();
    // The pending event was computed from the old count and tick length, so it goes first; a
    // disabled timer is left with none and its count stands still.
    timing_.cancel(event_);
    if (enabled_) timing_.scheduleAtCycle(event_, expiryCycle());
}

// A count of 0 runs out at the next tick.
std::uint64_t Watchdog::expiryCycle() const { return anchor_ + std::max<std::uint32_t>(count_, 1) * tickCycles(); }

void Watchdog::expire() {
    if (interrupt_) line_.pulse();
    // Advances from the due cycle, not the present one, so late delivery adds no drift. It must
    // precede the reload, because expiryCycle still needs the count that just ran out.
    anchor_ = expiryCycle();
    count_ = reload_;
    timing_.scheduleAtCycle(event_, expiryCycle());
    if (resetEnabled_) resetBoard_();
}

std::uint32_t Watchdog::read(std::uint32_t offset, unsigned) {
    if (offset > WTCNT || offset % 4) bus_.guestError(*this, "read at unknown offset " + hex32(offset));
    return peek(offset);
}

std::uint32_t Watchdog::peek(std::uint32_t offset) const {
    switch (offset) {
        case WTCON:
            return prescaler_ << 8 | (enabled_ ? kEnable : 0) | divisionCode_ << 3 | (interrupt_ ? kInterrupt : 0) |
                   (resetEnabled_ ? kReset : 0);
        case WTDAT: return reload_;
        case WTCNT: return count();
        default: return 0;
    }
}

void Watchdog::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case WTCON: {
            // Taken before the fields change, since count() divides by the old tick length.
            std::uint32_t running = count();
            prescaler_ = (value >> 8) & 0xff;
            divisionCode_ = (value >> 3) & 3;
            enabled_ = value & kEnable;
            interrupt_ = value & kInterrupt;
            resetEnabled_ = value & kReset;
            restart(running);
            break;
        }
        case WTDAT: reload_ = value & 0xffff; break;
        case WTCNT: restart(value & 0xffff); break;
        default: bus_.guestError(*this, "write at unknown offset " + hex32(offset)); break;
    }
}

}  // namespace emu
