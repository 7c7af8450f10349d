// Touchscreen driver. The panel's four drive lines are port E pins 4 to 7,
// written through the whole of PDATE (pin 0, the port's only other output,
// is thereby driven low): in the idle setting a touch pulls PG2 (EINT2) low;
// in the X and Y settings the converter reads the position on AIN1 and
// AIN0. The X reading grows from left to right, the Y reading from bottom to
// top.
//
// The calibration takes the raw readings at the top-left and bottom-right
// boxes as those of the screen's outer edges (x 0 and 320, y 0 and 240) and
// checks them on a touch of the centre box. A calibration whose two readings
// on one axis are equal leaves that axis no range: ts_sample2coord then maps
// every reading of the axis to an edge instead of dividing by zero, so the
// centre check fails and the calibration repeats.
#include "ts.h"

#include "adc.h"
#include "common_types.h"
#include "lcd.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"
#include "timers.h"

// PDATE settings of the drive lines.
static constexpr uint32 TS_IDLE = 0xb0;     // touch detection
static constexpr uint32 TS_X_DRIVE = 0x60;  // X plate, read on ADC_AIN1
static constexpr uint32 TS_Y_DRIVE = 0x90;  // Y plate, read on ADC_AIN0
// PDATG: the touch detect pin, 0 while touched.
static constexpr uint32 TS_DETECT = 1 << 2;
// Time the lines settle after going back to idle (ms).
static constexpr uint16 TS_IDLE_DELAY = 1;

// Tolerance of the calibration's centre check (pixels).
static constexpr int32 PX_ERROR = 5;
// The calibration's boxes: 6 x 6 pixel outlines, top-left corners.
static constexpr uint16 TS_BOX_SIZE = 6;
static constexpr uint16 TS_CENTRE_BOX_X = LCD_WIDTH / 2 - 2;   // 158
static constexpr uint16 TS_CENTRE_BOX_Y = LCD_HEIGHT / 2 - 2;  // 118
// How long "Calibrando..." stays on screen (s).
static constexpr uint16 TS_CALIBRATING_TIME = 2;

static char calibratingText[] = "Calibrando...";
static char pressText[] = "Presione en el cuadrado";

// Raw readings at the calibration's boxes: X at the left and right edges,
// Y at the bottom and top edges.
static uint16 Vxmin;
static uint16 Vxmax;
static uint16 Vymin;
static uint16 Vymax;
// ON after ts_on, OFF after ts_off and at load.
static uint8 state;

static void ts_wait_touch() {
    while (ts_pressed() == 0) {
    }
}

static void ts_wait_release() {
    while (ts_pressed() == 1) {
    }
}

// One reading of both axes, averaged by the converter driver: a little
// over 21 ms.
static void ts_scan(uint16* Vx, uint16* Vy) {
    PDATE = TS_X_DRIVE;
    *Vx = adc_getSample(ADC_AIN1);
    PDATE = TS_Y_DRIVE;
    *Vy = adc_getSample(ADC_AIN0);
    PDATE = TS_IDLE;
    sw_delay_ms(TS_IDLE_DELAY);
}

// The debounced scan of a touch just seen.
static void ts_debounced_scan(uint16* Vx, uint16* Vy) {
    sw_delay_ms(TS_DOWN_DELAY);
    ts_scan(Vx, Vy);
}

// Raw readings to pixels, each axis on its own; readings outside the
// calibrated range map to the screen's edges.
static void ts_sample2coord(uint16 Vx, uint16 Vy, uint16* x, uint16* y) {
    int32 v;

    if (Vx < Vxmin || Vxmax == Vxmin) {
        *x = 0;
    } else if (Vx > Vxmax) {
        *x = LCD_WIDTH - 1;
    } else {
        v = ((int32)Vx - Vxmin) * LCD_WIDTH / ((int32)Vxmax - Vxmin);
        *x = (uint16)(v > LCD_WIDTH - 1 ? LCD_WIDTH - 1 : v);
    }
    if (Vy < Vymin || Vymax == Vymin) {
        *y = LCD_HEIGHT - 1;
    } else if (Vy > Vymax) {
        *y = 0;
    } else {
        v = ((int32)Vymax - Vy) * LCD_HEIGHT / ((int32)Vymax - Vymin);
        *y = (uint16)(v > LCD_HEIGHT - 1 ? LCD_HEIGHT - 1 : v);
    }
}

// Whether a position lies within PX_ERROR of the screen's centre, bounds
// included.
static boolean ts_centred(uint16 x, uint16 y) {
    int32 dx = (int32)x - LCD_WIDTH / 2;
    int32 dy = (int32)y - LCD_HEIGHT / 2;

    return dx >= -PX_ERROR && dx <= PX_ERROR && dy >= -PX_ERROR && dy <= PX_ERROR;
}

// A cleared screen with the prompt at (textX, 128) and the box whose
// top-left corner is (boxX, boxY).
static void ts_prompt(uint16 textX, uint16 boxX, uint16 boxY) {
    lcd_clear();
    lcd_puts(textX, 128, BLACK, pressText);
    lcd_draw_box(boxX, boxY, boxX + TS_BOX_SIZE - 1, boxY + TS_BOX_SIZE - 1, BLACK, 1);
}

// The raw readings of one whole touch and release.
static void ts_take(uint16* Vx, uint16* Vy) {
    ts_wait_touch();
    ts_debounced_scan(Vx, Vy);
    ts_wait_release();
    sw_delay_ms(TS_UP_DELAY);
}

// Top-left box, bottom-right box, then the centre box as the check; from
// "Calibrando..." again until the centre touch passes.
static void ts_calibrate() {
    uint16 x, y;

    lcd_on();
    do {
        lcd_clear();
        lcd_puts(100, 112, BLACK, calibratingText);
        sw_delay_s(TS_CALIBRATING_TIME);
        ts_prompt(64, 0, 0);
        ts_take(&Vxmin, &Vymax);
        ts_prompt(64, LCD_WIDTH - TS_BOX_SIZE, LCD_HEIGHT - TS_BOX_SIZE);
        ts_take(&Vxmax, &Vymin);
        ts_prompt(80, TS_CENTRE_BOX_X, TS_CENTRE_BOX_Y);
        ts_getpos(&x, &y);
    } while (!ts_centred(x, y));
    lcd_clear();
}

void ts_init() {
    timers_init();
    lcd_init();
    adc_init();
    PDATE = TS_IDLE;
    sw_delay_ms(TS_IDLE_DELAY);
    ts_on();
    ts_calibrate();
    ts_off();
}

void ts_on() {
    adc_on();
    state = ON;
}

void ts_off() {
    adc_off();
    state = OFF;
}

uint8 ts_status() { return state; }

uint8 ts_pressed() { return (PDATG & TS_DETECT) == 0 ? 1 : 0; }

void ts_getpos(uint16* x, uint16* y) {
    uint16 Vx, Vy;

    ts_take(&Vx, &Vy);
    ts_sample2coord(Vx, Vy, x, y);
}

// The stopwatch runs from the touch seen to the release seen, in ticks of
// 100 us.
void ts_getpostime(uint16* x, uint16* y, uint16* ms) {
    uint16 Vx, Vy;

    ts_wait_touch();
    timer3_start();
    ts_debounced_scan(&Vx, &Vy);
    ts_wait_release();
    *ms = timer3_stop() / 10;
    sw_delay_ms(TS_UP_DELAY);
    ts_sample2coord(Vx, Vy, x, y);
}

// The count is in ticks of 100 us, truncated to 16 bits.
uint8 ts_timeout_getpos(uint16* x, uint16* y, uint16 ms) {
    uint16 Vx, Vy;

    timer3_start_timeout((uint16)(ms * 10));
    while (ts_pressed() == 0) {
        if (timer3_timeout()) {
            return TS_TIMEOUT;
        }
    }
    ts_debounced_scan(&Vx, &Vy);
    ts_wait_release();
    sw_delay_ms(TS_UP_DELAY);
    ts_sample2coord(Vx, Vy, x, y);
    return TS_OK;
}

void ts_open(void (*isr)()) { isr_install(&pISR_TS, BIT_TS, isr); }

void ts_close() { isr_remove(&pISR_TS, BIT_TS, isr_TS_dummy); }
