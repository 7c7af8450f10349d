// Seven-segment display driver. The digit is a write-only latch of the board,
// so the driver keeps what it last wrote and answers status from that.
#include "segs.h"

#include "common_types.h"
#include "s3cev40.h"

// Latch pattern of each hexadecimal digit (0 lights a segment): bit 7 top,
// 6 upper right, 5 lower right, 4 point, 3 bottom, 2 lower left, 1 middle,
// 0 upper left. B and D appear as lower-case b and d.
static const uint8 hex2segs[16] = {
    0x12, 0x9f, 0x31, 0x15, 0x9c, 0x54, 0x50, 0x1f,  // 0 to 7
    0x10, 0x14, 0x18, 0xd0, 0x72, 0x91, 0x70, 0x78,  // 8 to F
};

// The digit shown (0 to 15), or SEGS_OFF while the display is blank.
static uint8 state;

// Blanks the display at start-up.
void segs_init() { segs_off(); }

// Blanks the display.
void segs_off() {
    state = SEGS_OFF;
    SEGS = state;
}

// Shows the hexadecimal digit given by the low four bits of n.
void segs_putchar(uint8 n) {
    state = n & 0xf;
    SEGS = hex2segs[state];
}

// The digit shown, or SEGS_OFF when blank.
uint8 segs_status() { return state; }
