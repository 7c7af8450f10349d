// Timers and delays. The software delays count one volatile loop whose speed
// timers_init measures against timer 3; timer 3 also serves as a stopwatch, a
// timeout and exact waits, always polled; timer 0 gives a client a periodic
// or one-shot interrupt. Timer n counts down at MCLK / (prescaler + 1) /
// divider, with 64 MHz of MCLK.
#include "timers.h"

#include "common_types.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"

// Iterations of the delay loop that last 1 ms and 1 s; 0 until timers_init.
static uint32 loop_ms;
static uint32 loop_s;

// Iterations of the calibration, and its ticks of 100 us per second.
static constexpr uint32 CALIBRATION_LOOPS = 1000000;
static constexpr uint64 TICKS_PER_S = 10000;

// The manual-update bit of all six timers in TCON.
static constexpr uint32 TCON_UPDATE_ALL =
    (TCON_MANUAL_UPDATE << TCON_SHIFT(0)) | (TCON_MANUAL_UPDATE << TCON_SHIFT(1)) |
    (TCON_MANUAL_UPDATE << TCON_SHIFT(2)) | (TCON_MANUAL_UPDATE << TCON_SHIFT(3)) |
    (TCON_MANUAL_UPDATE << TCON_SHIFT(4)) | (TCON_MANUAL_UPDATE << TCON_SHIFT(5));

// The one delay loop: a counter in memory loaded, decremented, stored and
// tested each iteration; volatile, so that the compiler keeps every
// iteration. Calibration and both delays run it.
static void sw_delay_loop(uint32 count) {
    volatile uint32 i = count;

    while (i != 0) {
        i = i - 1;
    }
}

// Measures the delay loop with the stopwatch. The division is guarded: a
// measurement of 0 ticks counts as 1, and a quotient beyond 32 bits (under
// 3 ticks, far faster than the board) saturates instead of wrapping, so the
// delays err on the long side.
static void sw_delay_init() {
    uint32 ticks;
    uint64 per_second;

    timer3_start();
    sw_delay_loop(CALIBRATION_LOOPS);
    ticks = timer3_stop();
    if (ticks == 0) {
        ticks = 1;
    }
    per_second = (uint64)CALIBRATION_LOOPS * TICKS_PER_S / ticks;
    loop_s = per_second > MAX_UINT32 ? MAX_UINT32 : (uint32)per_second;
    loop_ms = loop_s / 1000;
}

// Loads timer 3 with prescaler p, divider code d and count n, starts it in
// one-shot mode, and waits until the count shows it loaded. A count of 0
// never shows, so it is not waited for: the timer has run out at once.
static void timer3_program(uint32 p, uint32 d, uint32 n) {
    TCFG0 = (TCFG0 & ~TCFG0_PRESCALER1_MASK) | (p << TCFG0_PRESCALER1_SHIFT);
    TCFG1 = (TCFG1 & ~TCFG1_MUX_MASK(3)) | (d << TCFG1_MUX_SHIFT(3));
    TCNTB3 = n;
    TCON = (TCON & ~TCON_MASK(3)) | (TCON_MANUAL_UPDATE << TCON_SHIFT(3));
    TCON = (TCON & ~TCON_MASK(3)) | (TCON_START << TCON_SHIFT(3));
    while (n != 0 && TCNTO3 == 0) {
    }
}

// Prescaler 0 and divider of timer 0, keeping the fields of the other timers.
static void timer0_clock(uint32 p, uint32 d) {
    TCFG0 = (TCFG0 & ~TCFG0_PRESCALER0_MASK) | (p << TCFG0_PRESCALER0_SHIFT);
    TCFG1 = (TCFG1 & ~TCFG1_MUX_MASK(0)) | (d << TCFG1_MUX_SHIFT(0));
}

void timers_init() {
    TCFG0 = 0x0;
    TCFG1 = 0x0;
    TCNTB0 = 0;
    TCMPB0 = 0;
    TCNTB1 = 0;
    TCMPB1 = 0;
    TCNTB2 = 0;
    TCMPB2 = 0;
    TCNTB3 = 0;
    TCMPB3 = 0;
    TCNTB4 = 0;
    TCMPB4 = 0;
    TCNTB5 = 0;
    TCON = TCON_UPDATE_ALL;
    TCON = 0x0;  // all stopped, no auto-reload
    sw_delay_init();
}

void sw_delay_ms(uint16 n) { sw_delay_loop(loop_ms * n); }

void sw_delay_s(uint16 n) { sw_delay_loop(loop_s * n); }

// 32,000 counts at 32 MHz.
void wait_for_1ms() {
    timer3_program(0x00, TCFG1_MUX_DIV2, 32000);
    while (TCNTO3 != 0) {
    }
}

// 31,250 counts at 31,250 Hz.
void wait_for_1s() {
    timer3_program(0x3f, TCFG1_MUX_DIV32, 31250);
    while (TCNTO3 != 0) {
    }
}

void timer3_delay_ms(uint16 n) {
    while (n != 0) {
        wait_for_1ms();
        n--;
    }
}

void timer3_delay_s(uint16 n) {
    while (n != 0) {
        wait_for_1s();
        n--;
    }
}

// Counts 0xffff ticks of 100 us (10 kHz).
void timer3_start() { timer3_program(0xc7, TCFG1_MUX_DIV32, TCNT_MASK); }

uint16 timer3_stop() {
    TCON &= ~(TCON_START << TCON_SHIFT(3));
    return (uint16)(TCNT_MASK - (TCNTO3 & TCNT_MASK));
}

void timer3_start_timeout(uint16 n) { timer3_program(0xc7, TCFG1_MUX_DIV32, n); }

uint16 timer3_timeout() { return TCNTO3 == 0 ? 1 : 0; }

// The clock range follows tps: 40 kHz up to 10, 400 kHz up to 100, 4 MHz up
// to 1000, 32 MHz above. tps 0 matches no range: the call then returns
// without touching timer 0, its handler or its mask.
void timer0_open_tick(void (*isr)(), uint16 tps) {
    if (tps == 0) {
        return;
    }
    isr_install(&pISR_TIMER0, BIT_TIMER0, isr);
    if (tps <= 10) {
        timer0_clock(0xc7, TCFG1_MUX_DIV8);
        TCNTB0 = 40000u / tps;
    } else if (tps <= 100) {
        timer0_clock(0x27, TCFG1_MUX_DIV4);
        TCNTB0 = 400000u / tps;
    } else if (tps <= 1000) {
        timer0_clock(0x03, TCFG1_MUX_DIV4);
        TCNTB0 = 4000000u / tps;
    } else {
        timer0_clock(0x00, TCFG1_MUX_DIV2);
        TCNTB0 = 32000000u / tps;
    }
    TCON = (TCON & ~TCON_MASK(0)) | ((TCON_MANUAL_UPDATE | TCON_AUTO_RELOAD) << TCON_SHIFT(0));
    TCON = (TCON & ~TCON_MASK(0)) | ((TCON_START | TCON_AUTO_RELOAD) << TCON_SHIFT(0));
}

// 10 kHz: ms x 10 counts, auto-reload for TIMER_INTERVAL.
void timer0_open_ms(void (*isr)(), uint16 ms, uint8 mode) {
    isr_install(&pISR_TIMER0, BIT_TIMER0, isr);
    uint32 reload = mode == TIMER_INTERVAL ? TCON_AUTO_RELOAD : 0;

    timer0_clock(0xc7, TCFG1_MUX_DIV32);
    TCNTB0 = (uint32)ms * 10;
    TCON = (TCON & ~TCON_MASK(0)) | ((reload | TCON_MANUAL_UPDATE) << TCON_SHIFT(0));
    TCON = (TCON & ~TCON_MASK(0)) | ((reload | TCON_START) << TCON_SHIFT(0));
}

void timer0_close() {
    TCNTB0 = 0;
    TCMPB0 = 0;
    TCON = (TCON & ~TCON_MASK(0)) | (TCON_MANUAL_UPDATE << TCON_SHIFT(0));
    TCON = TCON & ~TCON_MASK(0);
    isr_remove(&pISR_TIMER0, BIT_TIMER0, isr_TIMER0_dummy);
}
