// The S3CEV40's resistive touch panel over the LCD.
//
// Four drive lines on PE4 to PE7 switch the panel's plates; the firmware
// writes them through PDATE.  The setting of the four lines (PE7 down to
// PE4) decides what the panel does:
//     1011 (PDATE 0xb0)  idle: a touch pulls PG2 (EINT2) low
//     0110 (PDATE 0x60)  X plate driven: ADC input 1 sees the X position
//     1001 (PDATE 0x90)  Y plate driven: ADC input 0 sees the Y position
// In any other setting, and without a touch, the inputs read 0 and PG2 is
// left to its pull-up.
//
// Calibration of the glass (the code a perfect conversion gives at the
// panel's edges; the active area lies inside the plates' contacts, so the
// readings stay clear of 0 and 1023):
//     X: 90 at the left edge, 930 at the right edge, growing left to right
//     Y: 110 at the bottom edge, 900 at the top edge, growing bottom to top
// linear in between.  Positions are in LCD pixels: x from 0 (left edge) to
// 320 (right edge), y from 0 (top) to 240 (bottom); pixel (i, j) covers
// [i, i + 1) × [j, j + 1), so its centre is (i + 0.5, j + 0.5).
//
// Noise: with an amplitude a > 0 every sample gets an integer offset in
// [−a, a] from a xorshift generator with a fixed seed, so a run repeats bit
// for bit.  The default is no noise.
//
// Bounce: with a bounce span set, a touch or a release makes and breaks the
// plates' contact as board/contact_bounce.h describes (a moving touch does
// not); while it is broken the panel reads as untouched.  A span of 0 (the
// default) switches it off.
#pragma once

#include <cstdint>

#include "board/contact_bounce.h"
#include "soc/adc.h"
#include "soc/gpio.h"

namespace emu {

class TouchPanel : public AnalogSource {
public:
    static constexpr int kDetectPin = 2;  // PG2, EINT2
    static constexpr int kXInput = 1;
    static constexpr int kYInput = 0;
    static constexpr double kXLeft = 90, kXRight = 930;
    static constexpr double kYBottom = 110, kYTop = 900;
    static constexpr double kWidth = 320, kHeight = 240;

    enum class Drive { Idle, X, Y, None };

    TouchPanel(Gpio& gpio, Timing& timing);

    // The host touches the panel at (x, y) LCD pixels, moves the touch, or
    // lets go.  Positions outside the screen are clamped to its edges.
    void touch(double x, double y);
    void release();
    bool touched() const { return contact_.closed(); }
    // How long a touch or release bounces (0: no bounce).
    void setBounce(VirtualTime span) { bounceSpan_ = span; }
    double x() const { return x_; }
    double y() const { return y_; }

    void setNoise(int amplitude, std::uint32_t seed = 0x2545f491) {
        noise_ = amplitude;
        rng_ = seed ? seed : 1;
    }

    Drive drive() const;
    // The raw codes of the current touch, without noise.
    std::uint16_t rawX() const;
    std::uint16_t rawY() const;

    std::uint16_t sample(int input) override;

private:
    void update();
    int noise();

    Gpio& gpio_;
    ContactBounce contact_;
    VirtualTime bounceSpan_ = 0;
    bool touched_ = false;  // the plates' contact as it is now
    double x_ = 0;
    double y_ = 0;
    int noise_ = 0;
    std::uint32_t rng_ = 1;
};

}  // namespace emu
