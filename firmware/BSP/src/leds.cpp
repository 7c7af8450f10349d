// LED driver: the left LED on port B pin 9, the right one on pin 10, each lit
// while its pin is low. The driver changes only those two bits of PDATB, which
// it shares with the L3 lines of the audio codec.
#include "leds.h"

#include "common_types.h"
#include "s3c44b0x.h"

// Port B bit of the first LED; a LED mask shifted by this gives its pins.
static constexpr uint32 LED_PIN_SHIFT = 9;
static constexpr uint32 LED_PINS = 0x3u << LED_PIN_SHIFT;  // PB9, PB10

// The LED pins that are lit (1 = lit), in their port B positions; bits other
// than 9 and 10 are always 0.
static uint32 state;

// Re-reads the lit LEDs from the port after a change.
static void leds_refresh() { state = ~PDATB & LED_PINS; }

// Makes both LED pins outputs, keeping the level they already had.
void leds_init() {
    PCONB &= ~LED_PINS;  // PCON_A_OUTPUT for both
    leds_refresh();
}

// Lights the LEDs of the mask.
void led_on(uint8 led) {
    PDATB &= ~((uint32)led << LED_PIN_SHIFT);
    leds_refresh();
}

// Darkens the LEDs of the mask.
void led_off(uint8 led) {
    PDATB |= (uint32)led << LED_PIN_SHIFT;
    leds_refresh();
}

// Inverts the LEDs of the mask.
void led_toggle(uint8 led) {
    PDATB ^= (uint32)led << LED_PIN_SHIFT;
    leds_refresh();
}

// 1 when the one LED given is lit, 0 when it is dark. Asked one LED at a
// time: a mask of both LEDs always gives 0.
uint8 led_status(uint8 led) { return (uint8)((((uint32)led << LED_PIN_SHIFT) & state) >> (led + 8)); }
