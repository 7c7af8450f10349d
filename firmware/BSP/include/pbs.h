// Push buttons: the board's left and right buttons on port G pins 6 and 7
// (EINT6 and EINT7), each pulling its pin low while held.
//
// A level test and a scan that neither wait nor debounce, three blocking
// reads of one whole press and release (debounced: PB_KEYDOWN_DELAY after
// the press is seen, PB_KEYUP_DELAY after the release), and the handler of
// the buttons' shared interrupt line BIT_PB. The reads busy-wait in the main
// thread and use the timer-3 stopwatch (timers.h): never from a handler.
#ifndef PBS_H
#define PBS_H

#include "common_types.h"

// Button codes: the port G bit mask of the button's pin.
inline constexpr uint8 PB_LEFT = 1 << 6;
inline constexpr uint8 PB_RIGHT = 1 << 7;
// Results of a read that found no button down, or no press in time.
inline constexpr uint8 PB_FAILURE = 0xff;
inline constexpr uint8 PB_TIMEOUT = 0xfe;
// Results of pb_pressed.
inline constexpr uint8 PB_DOWN = 1;
inline constexpr uint8 PB_UP = 0;

// Starts the timers the debounced reads wait with (timers_init).
void pbs_init();
// The button down now: PB_LEFT (also when both are), PB_RIGHT or PB_FAILURE.
uint8 pb_scan();
// PB_DOWN while at least one button is down, else PB_UP.
uint8 pb_pressed();
// Waits for a press and its release: the button's code, or PB_FAILURE when
// the press was over (or bounced open) by the end of the debounce delay.
uint8 pb_getchar();
// As pb_getchar, and the press's length in *ms, from the moment it was seen
// to the moment its release was (at most 6553 ms: the stopwatch's range).
uint8 pb_getchartime(uint16* ms);
// As pb_getchar, but PB_TIMEOUT when no press starts within ms milliseconds
// (1 to 6553). A press already under way is taken at once. With ms = 0
// there is no wait at all: a press under way is taken, otherwise PB_TIMEOUT
// comes at once, as timer3_start_timeout(0) has run out at once. Once a
// press is seen its release is awaited without limit.
uint8 pb_timeout_getchar(uint16 ms);

// Installs isr on the buttons' line, clearing stale requests of all four
// external interrupts 4 to 7 first, and unmasks the line. isr is an IRQ
// handler that writes BIT_LEFTPB | BIT_RIGHTPB to EXTINTPND and BIT_PB to
// I_ISPC before it returns.
void pbs_open(void (*isr)());
// Masks the line and puts isr_PB_dummy back.
void pbs_close();

#endif  // PBS_H
