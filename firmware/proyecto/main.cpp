// Temporary start-up program, in place until the album's main arrives: it
// exercises the seven-segment display, the LEDs and the number conversions,
// counting the hexadecimal digits 0 to F on the display while the LEDs blink.
#include "common_functions.h"
#include "common_types.h"
#include "leds.h"
#include "s3c44b0x.h"
#include "segs.h"

// Iterations of the crude delay loop between two digits; a few hundred
// milliseconds at 64 MHz from RAM without cache.
static constexpr uint32 DEMO_DELAY_LOOPS = 400000;

// Busy-waits for n iterations of a loop whose counter lives in memory, so
// that the compiler cannot drop it. Uncalibrated: only for this program.
static void demo_delay(uint32 n) {
    volatile uint32 count = n;

    while (count != 0) {
        count = count - 1;
    }
}

// Runs for ever: shows each digit, taken round trip through its hexadecimal
// text, and alternates the two LEDs.
int main() {
    uint8 digit = 0;

    // The watchdog runs from reset; switch it off before it resets the board.
    WTCON = 0;
    segs_init();
    leds_init();
    led_on(LEFT_LED);
    led_off(RIGHT_LED);
    for (;;) {
        segs_putchar((uint8)stringToHex(hexToString(digit)));
        led_toggle(LEFT_LED | RIGHT_LED);
        demo_delay(DEMO_DELAY_LOOPS);
        digit = (uint8)((digit + 1) & 0xf);
    }
}
