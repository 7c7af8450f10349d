// Touchscreen: the board's resistive panel over the LCD, driven through
// port E pins 4 to 7 and read through the converter (adc.h), with the touch
// detected on port G pin 2 (EINT2).
//
// ts_init calibrates the panel against the LCD with the user: it shows
// three boxes (top-left corner, bottom-right corner, centre) to be touched
// and repeats until the centre touch maps within 5 pixels of the centre.
// Positions handed out are LCD pixels, x 0 to 319 from the left and y 0 to
// 239 from the top; readings outside the calibrated range map to the
// screen's edges. The blocking reads are debounced (TS_DOWN_DELAY after the
// touch is seen, TS_UP_DELAY after the release) and busy-wait in the main
// thread, using the timer-3 stopwatch (timers.h): never from a handler.
#ifndef TS_H
#define TS_H

#include "common_types.h"

// Results of ts_timeout_getpos.
inline constexpr uint8 TS_OK = 1;
inline constexpr uint8 TS_TIMEOUT = 0xfe;

// Sets up the timers, the LCD controller and the converter, calibrates the
// panel on the screen (which it leaves cleared to white), and puts the
// converter to sleep again (ts_status OFF; the reads work all the same).
void ts_init();
// The converter awake (adc_on); state ON.
void ts_on();
// The converter asleep (adc_off); state OFF.
void ts_off();
// ON or OFF, as the last ts_on or ts_off left it.
uint8 ts_status();
// 1 while the panel is touched, else 0.
uint8 ts_pressed();
// Waits for a touch and its release, and stores the position measured
// TS_DOWN_DELAY after the touch began.
void ts_getpos(uint16* x, uint16* y);
// As ts_getpos, and how long the touch lasted in *ms, from the moment it was
// seen to the moment its release was (at most 6553 ms).
void ts_getpostime(uint16* x, uint16* y, uint16* ms);
// As ts_getpos, but gives up when no touch starts within ms milliseconds
// (1 to 6553): TS_OK with the position stored, or TS_TIMEOUT with *x and *y
// untouched. A touch under way is taken at once. With ms = 0 there is no
// wait at all: a touch under way is taken, otherwise TS_TIMEOUT comes at
// once, as timer3_start_timeout(0) has run out at once.
uint8 ts_timeout_getpos(uint16* x, uint16* y, uint16 ms);

// Installs isr on the touch interrupt, clearing a stale request first, and
// unmasks it. isr is an IRQ handler that writes BIT_TS to I_ISPC before it
// returns. Every touch raises it, the calibration's too.
void ts_open(void (*isr)());
// Masks the interrupt and puts isr_TS_dummy back.
void ts_close();

#endif  // TS_H
