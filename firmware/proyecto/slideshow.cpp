// The application's shared state, the pseudo-random generator, one photo of
// the slideshow with the self-check after its transition, and the three IRQ
// handlers through which the push buttons, the keypad and the touchscreen
// reach it.
#include "proyecto.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "segs.h"
#include "timers.h"

// Digit shown when the screen does not hold the photo after its effect.
static constexpr uint8 TEST_FAILED_DIGIT = 14;  // E

volatile boolean flagPb;
volatile boolean flagKeyPad;
volatile boolean flagTs;
volatile boolean flagExit;
boolean aleatorio;
uint8 volumen;
uint16 xTs;
uint16 yTs;
uint8 scancode;
uint8 scancodeAux;
unsigned long next = 1;

int rand() {
    next = next * 1103515245 + 12345;
    return (unsigned int)(next / 65536) % 32768;
}

void srand(unsigned int seed) { next = seed; }

// Byte column by byte column, top to bottom within each.
void test(uint8* photo) {
    uint16 x, y;

    for (x = 0; x < LCD_COLS; x++) {
        for (y = 0; y < LCD_ROWS; y++) {
            if (lcd_buffer[y * LCD_COLS + x] != photo[y * LCD_COLS + x]) {
                segs_putchar(TEST_FAILED_DIGIT);
                while (TRUE) {
                }
            }
        }
    }
}

void photoSlider() {
    pack_t* p = &album.pack[album.index];
    uint16 step;

    p->effect(p->data.photoBuffer, p->sense);
    test(p->data.photoBuffer);
    sw_delay_s(p->secs);
    step = aleatorio ? rand() % album.numPacks : 1;
    album.index = (album.index + step) % album.numPacks;
}

void isr_pb() {
    flagPb = TRUE;
    EXTINTPND = BIT_LEFTPB | BIT_RIGHTPB;
    I_ISPC = BIT_PB;
}

void isr_keyPad() {
    flagKeyPad = TRUE;
    I_ISPC = BIT_KEYPAD;
}

void isr_ts() {
    flagTs = TRUE;
    I_ISPC = BIT_TS;
}
