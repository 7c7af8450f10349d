/*
 * Turns the host's touches into what the firmware can see: the level of the detect pin and the
 * codes the ADC samples. contact_ passes touch() and release() on as makes and breaks, kept in
 * touched_. update() sets the pin after each of these and whenever port E changes, since the drive
 * lines decide whether a touch shows there.
 */
#include "touch_panel.h"

#include <algorithm>
#include <cmath>

namespace emu {

TouchPanel::TouchPanel(Gpio& gpio, Timing& timing)
    : gpio_(gpio), contact_(timing, "touch panel bounce", [this](bool closed) {
          touched_ = closed;
          update();
      }) {
    gpio_.addOutputListener([this](Port port, std::uint32_t) {
        if (port == Port::E) update();
    });
}

TouchPanel::Drive TouchPanel::drive() const {
    unsigned lines = 0;
    // PE7 is shifted in first and ends as bit 3, so PDATE 0xb0 gives 0xb.
    for (int pin = 7; pin >= 4; --pin) lines = lines << 1 | (gpio_.level(Port::E, pin) ? 1 : 0);
    switch (lines) {
        case 0xb: return Drive::Idle;
        case 0x6: return Drive::X;
        case 0x9: return Drive::Y;
        default: return Drive::None;
    }
}

void TouchPanel::update() {
    bool detect = touched_ && drive() == Drive::Idle;
    gpio_.setInput(Port::G, kDetectPin, detect ? std::optional<bool>(false) : std::nullopt);
}

void TouchPanel::touch(double x, double y) {
    x_ = std::clamp(x, 0.0, kWidth);
    y_ = std::clamp(y, 0.0, kHeight);
    contact_.set(true, bounceSpan_);
}

void TouchPanel::release() { contact_.set(false, bounceSpan_); }

std::uint16_t TouchPanel::rawX() const {
    // The middle, x = 160, gives 90 + 840 / 2 = 510.
    return static_cast<std::uint16_t>(std::lround(kXLeft + (kXRight - kXLeft) * x_ / kWidth));
}

std::uint16_t TouchPanel::rawY() const {
    return static_cast<std::uint16_t>(std::lround(kYTop - (kYTop - kYBottom) * y_ / kHeight));
}

int TouchPanel::noise() {
    if (noise_ <= 0) return 0;
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // For an amplitude of 3 the remainder is 0 to 6, and the offset −3 to 3.
    return static_cast<int>(rng_ % static_cast<std::uint32_t>(2 * noise_ + 1)) - noise_;
}

std::uint16_t TouchPanel::sample(int input) {
    if (!touched_) return 0;
    Drive d = drive();
    int code;
    if (d == Drive::X && input == kXInput)
        code = rawX();
    else if (d == Drive::Y && input == kYInput)
        code = rawY();
    else
        return 0;
    // Large noise could carry the code outside the ten-bit range, hence the clamp.
    return static_cast<std::uint16_t>(std::clamp(code + noise(), 0, 1023));
}

}  // namespace emu
