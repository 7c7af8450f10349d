// The board's two LEDs. A LED argument is a bit mask: LEFT_LED | RIGHT_LED
// addresses both at once in led_on, led_off and led_toggle.
#ifndef LEDS_H
#define LEDS_H

#include "common_types.h"

inline constexpr uint8 LEFT_LED = 1;
inline constexpr uint8 RIGHT_LED = 2;

void leds_init();
void led_on(uint8 led);
void led_off(uint8 led);
void led_toggle(uint8 led);
uint8 led_status(uint8 led);

#endif  // LEDS_H
