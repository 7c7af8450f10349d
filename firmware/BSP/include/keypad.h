// Keypad: the board's 4 x 4 keypad, read a row at a time at KEYPAD_ADDR
// plus a row-select offset; any key down pulls EINT1 low.
//
// Key code 4 x row + column, row 0 to 3 and column 0 to 3 as the board
// wires them (which printed key lies where is not fixed: the codes are).
// A level test and a scan that neither wait nor debounce, three blocking
// reads of one whole press and release (debounced: KEYPAD_KEYDOWN_DELAY
// after the press is seen, KEYPAD_KEYUP_DELAY after the release), and the
// handler of the keypad's interrupt BIT_KEYPAD. The reads busy-wait in the
// main thread and use the timer-3 stopwatch (timers.h): never from a
// handler.
#ifndef KEYPAD_H
#define KEYPAD_H

#include "common_types.h"

inline constexpr uint8 KEYPAD_KEY0 = 0x0;
inline constexpr uint8 KEYPAD_KEY1 = 0x1;
inline constexpr uint8 KEYPAD_KEY2 = 0x2;
inline constexpr uint8 KEYPAD_KEY3 = 0x3;
inline constexpr uint8 KEYPAD_KEY4 = 0x4;
inline constexpr uint8 KEYPAD_KEY5 = 0x5;
inline constexpr uint8 KEYPAD_KEY6 = 0x6;
inline constexpr uint8 KEYPAD_KEY7 = 0x7;
inline constexpr uint8 KEYPAD_KEY8 = 0x8;
inline constexpr uint8 KEYPAD_KEY9 = 0x9;
inline constexpr uint8 KEYPAD_KEYA = 0xa;
inline constexpr uint8 KEYPAD_KEYB = 0xb;
inline constexpr uint8 KEYPAD_KEYC = 0xc;
inline constexpr uint8 KEYPAD_KEYD = 0xd;
inline constexpr uint8 KEYPAD_KEYE = 0xe;
inline constexpr uint8 KEYPAD_KEYF = 0xf;
// Results of a read that found no key down, or no press in time.
inline constexpr uint8 KEYPAD_FAILURE = 0xff;
inline constexpr uint8 KEYPAD_TIMEOUT = 0xfe;

// Starts the timers the debounced reads wait with (timers_init).
void keypad_init();
// The code of the key down now, or KEYPAD_FAILURE. With several keys down
// the lowest row wins, and within it the lowest column.
uint8 keypad_scan();
// 1 while any key is down, else 0.
uint8 keypad_pressed();
// Waits for a press and its release: the key's code, or KEYPAD_FAILURE
// when the press was over (or bounced open) by the end of the debounce
// delay.
uint8 keypad_getchar();
// As keypad_getchar, and how long the key was held in *ms, from the moment
// the press was seen to the moment the release was (at most 6553 ms).
uint8 keypad_getchartime(uint16* ms);
// As keypad_getchar, but KEYPAD_TIMEOUT when no press starts within ms
// milliseconds (1 to 6553). A key already held is taken at once. With
// ms = 0 there is no wait at all: a key held is taken, otherwise
// KEYPAD_TIMEOUT comes at once, as timer3_start_timeout(0) has run out at
// once. Once a press is seen its release is awaited without limit.
uint8 keypad_timeout_getchar(uint16 ms);

// Installs isr on the keypad's interrupt, clearing a stale request first,
// and unmasks it. isr is an IRQ handler that writes BIT_KEYPAD to I_ISPC
// before it returns.
void keypad_open(void (*isr)());
// Masks the interrupt and puts isr_KEYPAD_dummy back.
void keypad_close();

#endif  // KEYPAD_H
