// The S3CEV40's two LEDs: left on PB9, right on PB10, lit while the pin is
// driven low.  A pin that is not an output leaves its LED dark.
#pragma once

#include "soc/gpio.h"

namespace emu {

class Leds {
public:
    explicit Leds(const Gpio& gpio) : gpio_(gpio) {}

    bool left() const { return lit(9); }
    bool right() const { return lit(10); }

private:
    bool lit(int pin) const { return gpio_.mode(Port::B, pin) == PinMode::Output && !gpio_.level(Port::B, pin); }
    const Gpio& gpio_;
};

}  // namespace emu
