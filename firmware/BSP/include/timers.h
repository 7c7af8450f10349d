// Time: calibrated busy-wait delays, timer 3 as a stopwatch and a timeout
// counting ticks of 100 us, hardware-timed waits, and timer 0 as a periodic
// or one-shot interrupt for a client. All figures assume MCLK at 64 MHz.
#ifndef TIMERS_H
#define TIMERS_H

#include "common_types.h"

// Modes of timer0_open_ms.
inline constexpr uint8 TIMER_ONE_SHOT = 0;
inline constexpr uint8 TIMER_INTERVAL = 1;

// Stops and zeroes the six timers, then measures the delay loop.
void timers_init();

// Busy-waits of n ms and n s by the calibrated loop (none before timers_init).
void sw_delay_ms(uint16 n);
void sw_delay_s(uint16 n);

// Waits timed by timer 3.
void wait_for_1ms();
void wait_for_1s();
void timer3_delay_ms(uint16 n);
void timer3_delay_s(uint16 n);

// Stopwatch: ticks of 100 us since timer3_start, at most 65535.
void timer3_start();
uint16 timer3_stop();
// Timeout of n ticks of 100 us; timer3_timeout is 1 once it has run out.
// A timeout of 0 ticks has run out at once.
void timer3_start_timeout(uint16 n);
uint16 timer3_timeout();

// Timer-0 interrupt, tps times a second (tps 1 to 65535; tps 0 does nothing),
// or after ms milliseconds (1 to 6553), once or every ms. The handler follows
// the handler convention of system.h and clears BIT_TIMER0 in I_ISPC.
void timer0_open_tick(void (*isr)(), uint16 tps);
void timer0_open_ms(void (*isr)(), uint16 ms, uint8 mode);
void timer0_close();

#endif  // TIMERS_H
