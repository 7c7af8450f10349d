// Push-button driver. The buttons' pins are set up by the board start-up
// (sys_init: EINT6 and EINT7, falling edge, pull-ups on); the driver only
// reads their level in PDATG, 0 while a button is held. The three blocking
// reads share one shape: wait for the press, wait PB_KEYDOWN_DELAY, scan,
// wait for the release, wait PB_KEYUP_DELAY.
#include "pbs.h"

#include "common_types.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"
#include "timers.h"

// Both buttons' pins in PDATG.
static constexpr uint32 PB_PINS = PB_LEFT | PB_RIGHT;

// EXTINTPND: the pending flags of all four external interrupts 4 to 7.
static constexpr uint32 EXTINTPND_EINT4567 = BIT_EINT4 | BIT_EINT5 | BIT_EINT6 | BIT_EINT7;

static void pb_wait_press() {
    while (pb_pressed() == PB_UP) {
    }
}

static void pb_wait_release() {
    while (pb_pressed() == PB_DOWN) {
    }
}

// The debounced scan of a press just seen.
static uint8 pb_debounced_scan() {
    sw_delay_ms(PB_KEYDOWN_DELAY);
    return pb_scan();
}

void pbs_init() { timers_init(); }

uint8 pb_scan() {
    if ((PDATG & PB_LEFT) == 0) {
        return PB_LEFT;
    }
    if ((PDATG & PB_RIGHT) == 0) {
        return PB_RIGHT;
    }
    return PB_FAILURE;
}

uint8 pb_pressed() { return (PDATG & PB_PINS) == PB_PINS ? PB_UP : PB_DOWN; }

uint8 pb_getchar() {
    uint8 pb;

    pb_wait_press();
    pb = pb_debounced_scan();
    pb_wait_release();
    sw_delay_ms(PB_KEYUP_DELAY);
    return pb;
}

// The stopwatch runs from the press seen to the release seen, in ticks of
// 100 us.
uint8 pb_getchartime(uint16* ms) {
    uint8 scancode;

    pb_wait_press();
    timer3_start();
    scancode = pb_debounced_scan();
    pb_wait_release();
    *ms = timer3_stop() / 10;
    sw_delay_ms(PB_KEYUP_DELAY);
    return scancode;
}

// The count is in ticks of 100 us, truncated to 16 bits.
uint8 pb_timeout_getchar(uint16 ms) {
    uint8 scancode;

    timer3_start_timeout((uint16)(ms * 10));
    while (pb_pressed() == PB_UP) {
        if (timer3_timeout()) {
            return PB_TIMEOUT;
        }
    }
    scancode = pb_debounced_scan();
    pb_wait_release();
    sw_delay_ms(PB_KEYUP_DELAY);
    return scancode;
}

// The line is shared by EINT4 to EINT7: a stale flag of any of them would
// raise it at once.
void pbs_open(void (*isr)()) {
    pISR_PB = (uint32)isr;
    EXTINTPND = EXTINTPND_EINT4567;
    I_ISPC = BIT_PB;
    INTMSK &= ~(BIT_GLOBAL | BIT_PB);
}

void pbs_close() { isr_remove(&pISR_PB, BIT_PB, isr_PB_dummy); }
