// L3 bus driver: bit-bangs one byte at a time on L3MODE (PB4), L3CLOCK (PB5)
// and L3DATA (PA9), the codec taking each bit on the rising clock edge.
//
// The driver writes whole values to PDATB and PDATA, so during a byte the
// LEDs on PB9 and PB10 are lit and every other pin of both latches is 0; the
// LED levels are saved before the byte and put back after it. L3MODE is left
// high after every byte, which for an address byte ends the address phase.
#include "l3.h"

#include "common_types.h"
#include "leds.h"
#include "s3c44b0x.h"

// Port B pins of the bus and of the LEDs, port A pin of the data line.
static constexpr uint32 L3MODE_SHIFT = 4;      // PB4
static constexpr uint32 L3CLOCK = 1 << 5;      // PB5
static constexpr uint32 L3DATA_SHIFT = 9;      // PA9
static constexpr uint32 LEFT_LED_SHIFT = 9;    // PB9
static constexpr uint32 RIGHT_LED_SHIFT = 10;  // PB10

// Four passes of an empty loop: about 1.5 us at 64 MHz, well above the
// codec's shortest L3 times (250 ns clock high or low, 190 ns set-up).
static void SHORT_DELAY() {
    volatile int8 j = 0;

    while (j < 4) {
        j = j + 1;
    }
}

void L3_init() { PDATB |= (1 << L3MODE_SHIFT) | L3CLOCK; }

void L3_putByte(uint8 byte, uint8 mode) {
    uint32 rled = led_status(RIGHT_LED) ? 0 : 1;
    uint32 lled = led_status(LEFT_LED) ? 0 : 1;
    uint32 i;

    PDATB = ((uint32)mode << L3MODE_SHIFT) | L3CLOCK;
    SHORT_DELAY();
    for (i = 0; i < 8; i++) {
        PDATB = (uint32)mode << L3MODE_SHIFT;
        PDATA = ((uint32)byte & (1u << i)) << (L3DATA_SHIFT - i);
        SHORT_DELAY();
        PDATB = ((uint32)mode << L3MODE_SHIFT) | L3CLOCK;
        SHORT_DELAY();
    }
    PDATB = (rled << RIGHT_LED_SHIFT) | (lled << LEFT_LED_SHIFT) | (1 << L3MODE_SHIFT) | L3CLOCK;
}
