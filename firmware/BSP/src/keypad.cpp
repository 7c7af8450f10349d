// Keypad driver. Row r (0 to 3) answers a byte read at KEYPAD_ADDR plus
// 0x1e with bit r + 1 cleared; in the byte, bits 3 to 0 are columns 0 to 3
// and a bit reads 0 while its key is held (the upper four bits mean
// nothing). The three blocking reads share one shape: wait for the press,
// wait KEYPAD_KEYDOWN_DELAY, scan, wait for the release, wait
// KEYPAD_KEYUP_DELAY.
#include "keypad.h"

#include "common_types.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"
#include "timers.h"

static constexpr uint8 KEYPAD_ROWS = 4;
static constexpr uint8 KEYPAD_COLUMNS = 4;
// The column bits of a row's byte, all 1 while no key of the row is held.
static constexpr uint8 KEYPAD_COLUMN_BITS = 0xf;
// Address offset that selects no row; clearing bit r + 1 selects row r.
static constexpr uint8 KEYPAD_NO_ROW = 0x1e;

// Key code by 4 x row + column.
static const uint8 keypadArr[KEYPAD_ROWS * KEYPAD_COLUMNS] = {
    KEYPAD_KEY0, KEYPAD_KEY1, KEYPAD_KEY2, KEYPAD_KEY3, KEYPAD_KEY4, KEYPAD_KEY5, KEYPAD_KEY6, KEYPAD_KEY7,
    KEYPAD_KEY8, KEYPAD_KEY9, KEYPAD_KEYA, KEYPAD_KEYB, KEYPAD_KEYC, KEYPAD_KEYD, KEYPAD_KEYE, KEYPAD_KEYF,
};

// The byte of row r: 0x1c, 0x1a, 0x16, 0x0e for rows 0 to 3.
static uint8 keypad_row(uint8 r) { return KEYPAD_ADDR[KEYPAD_NO_ROW & ~(1 << (r + 1))]; }

static void keypad_wait_press() {
    while (keypad_pressed() == 0) {
    }
}

static void keypad_wait_release() {
    while (keypad_pressed() == 1) {
    }
}

// The debounced scan of a press just seen.
static uint8 keypad_debounced_scan() {
    sw_delay_ms(KEYPAD_KEYDOWN_DELAY);
    return keypad_scan();
}

void keypad_init() { timers_init(); }

// Column k is on bit 3 - k: the first bit at 0 from bit 3 down.
uint8 keypad_scan() {
    uint8 r, k, aux;

    for (r = 0; r < KEYPAD_ROWS; r++) {
        aux = keypad_row(r);
        if ((aux & KEYPAD_COLUMN_BITS) != KEYPAD_COLUMN_BITS) {
            for (k = 0; k < KEYPAD_COLUMNS; k++) {
                if ((aux & (0x8 >> k)) == 0) {
                    return keypadArr[KEYPAD_COLUMNS * r + k];
                }
            }
        }
    }
    return KEYPAD_FAILURE;
}

uint8 keypad_pressed() {
    uint8 r;

    for (r = 0; r < KEYPAD_ROWS; r++) {
        if ((keypad_row(r) & KEYPAD_COLUMN_BITS) != KEYPAD_COLUMN_BITS) {
            return 1;
        }
    }
    return 0;
}

uint8 keypad_getchar() {
    uint8 key;

    keypad_wait_press();
    key = keypad_debounced_scan();
    keypad_wait_release();
    sw_delay_ms(KEYPAD_KEYUP_DELAY);
    return key;
}

// The stopwatch runs from the press seen to the release seen, in ticks of
// 100 us.
uint8 keypad_getchartime(uint16* ms) {
    uint8 scancode;

    keypad_wait_press();
    timer3_start();
    scancode = keypad_debounced_scan();
    keypad_wait_release();
    *ms = timer3_stop() / 10;
    sw_delay_ms(KEYPAD_KEYUP_DELAY);
    return scancode;
}

// The count is in ticks of 100 us, truncated to 16 bits.
uint8 keypad_timeout_getchar(uint16 ms) {
    uint8 scancode;

    timer3_start_timeout((uint16)(ms * 10));
    while (keypad_pressed() == 0) {
        if (timer3_timeout()) {
            return KEYPAD_TIMEOUT;
        }
    }
    scancode = keypad_debounced_scan();
    keypad_wait_release();
    sw_delay_ms(KEYPAD_KEYUP_DELAY);
    return scancode;
}

void keypad_open(void (*isr)()) { isr_install(&pISR_KEYPAD, BIT_KEYPAD, isr); }

void keypad_close() { isr_remove(&pISR_KEYPAD, BIT_KEYPAD, isr_KEYPAD_dummy); }
