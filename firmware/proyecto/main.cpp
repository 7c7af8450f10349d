// Temporary start-up program, in place until the album's main arrives: after
// the board's start-up it exercises the seven-segment display, the LEDs and
// the number conversions, counting the hexadecimal digits 0 to F on the
// display while the LEDs blink.
#include "common_functions.h"
#include "common_types.h"
#include "leds.h"
#include "segs.h"
#include "system.h"
#include "timers.h"

// Time each digit stays on the display.
static constexpr uint16 DEMO_DIGIT_MS = 300;

// Runs for ever: shows each digit, taken round trip through its hexadecimal
// text, and alternates the two LEDs.
int main() {
    uint8 digit = 0;

    sys_init();
    timers_init();
    leds_init();
    led_on(LEFT_LED);
    led_off(RIGHT_LED);
    for (;;) {
        segs_putchar((uint8)stringToHex(hexToString(digit)));
        led_toggle(LEFT_LED | RIGHT_LED);
        sw_delay_ms(DEMO_DIGIT_MS);
        digit = (uint8)((digit + 1) & 0xf);
    }
}
