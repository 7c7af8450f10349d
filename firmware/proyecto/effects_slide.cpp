// The sliding effects: push, wipe, reveal and cover. Each moves one line
// (a byte column for LEFT and RIGHT, a row for UP and DOWN) per step, built
// from the screen shift and the photo's column and row copies. A direction
// above DOWN draws nothing.
#include "proyecto.h"
#include "timers.h"

// Wait after each step of the wipe, in ms: horizontal and vertical.
static constexpr uint16 WIPE_COLUMN_DELAY = 5;
static constexpr uint16 WIPE_ROW_DELAY = 6;

static constexpr int16 LAST_COL = LCD_COLS - 1;  // byte column 159
static constexpr int16 LAST_ROW = LCD_ROWS - 1;  // row 239

// Push: the whole screen moves one line towards sense per step, and the
// photo's next line enters at the opposite edge. No waits.
void efectoEmpuje(uint8* photo, uint8 sense) {
    int16 x, y;

    switch (sense) {
        case LEFT:
            for (x = 0; x <= LAST_COL; x++) {
                lcd_shift(LEFT, 0, 0, LAST_ROW, LAST_COL);
                lcd_putColumn(LAST_COL, x, 0, LAST_ROW, 0, photo);
            }
            break;
        case RIGHT:
            for (x = LAST_COL; x >= 0; x--) {
                lcd_shift(RIGHT, 0, 0, LAST_ROW, LAST_COL);
                lcd_putColumn(0, x, 0, LAST_ROW, 0, photo);
            }
            break;
        case UP:
            for (y = 0; y <= LAST_ROW; y++) {
                lcd_shift(UP, 0, 0, LAST_ROW, LAST_COL);
                lcd_putRow(LAST_ROW, y, 0, LAST_COL, 0, photo);
            }
            break;
        case DOWN:
            for (y = LAST_ROW; y >= 0; y--) {
                lcd_shift(DOWN, 0, 0, LAST_ROW, LAST_COL);
                lcd_putRow(0, y, 0, LAST_COL, 0, photo);
            }
            break;
        default: break;
    }
}

// Wipe: the photo is painted over the old picture one line per step, the
// boundary travelling towards sense; nothing moves. 5 ms after each column,
// 6 ms after each row.
void efectoBarrido(uint8* photo, uint8 sense) {
    int16 x, y;

    switch (sense) {
        case LEFT:
            for (x = LAST_COL; x >= 0; x--) {
                lcd_putColumn(x, x, 0, LAST_ROW, 0, photo);
                sw_delay_ms(WIPE_COLUMN_DELAY);
            }
            break;
        case RIGHT:
            for (x = 0; x <= LAST_COL; x++) {
                lcd_putColumn(x, x, 0, LAST_ROW, 0, photo);
                sw_delay_ms(WIPE_COLUMN_DELAY);
            }
            break;
        case UP:
            for (y = LAST_ROW; y >= 0; y--) {
                lcd_putRow(y, y, 0, LAST_COL, 0, photo);
                sw_delay_ms(WIPE_ROW_DELAY);
            }
            break;
        case DOWN:
            for (y = 0; y <= LAST_ROW; y++) {
                lcd_putRow(y, y, 0, LAST_COL, 0, photo);
                sw_delay_ms(WIPE_ROW_DELAY);
            }
            break;
        default: break;
    }
}

// Reveal: the part still showing the old picture slides one line towards
// sense per step, losing its leading line at the screen edge, and the line
// it uncovers receives the photo's line at the same place. No waits.
void efectoRevelado(uint8* photo, uint8 sense) {
    int16 x, y;

    switch (sense) {
        case LEFT:
            for (x = LAST_COL; x >= 0; x--) {
                lcd_shift(LEFT, 0, 0, LAST_ROW, x);
                lcd_putColumn(x, x, 0, LAST_ROW, 0, photo);
            }
            break;
        case RIGHT:
            for (x = 0; x <= LAST_COL; x++) {
                lcd_shift(RIGHT, 0, x, LAST_ROW, LAST_COL);
                lcd_putColumn(x, x, 0, LAST_ROW, 0, photo);
            }
            break;
        case UP:
            for (y = LAST_ROW; y >= 0; y--) {
                lcd_shift(UP, 0, 0, y, LAST_COL);
                lcd_putRow(y, y, 0, LAST_COL, 0, photo);
            }
            break;
        case DOWN:
            for (y = 0; y <= LAST_ROW; y++) {
                lcd_shift(DOWN, y, 0, LAST_ROW, LAST_COL);
                lcd_putRow(y, y, 0, LAST_COL, 0, photo);
            }
            break;
        default: break;
    }
}

// Cover: the part already showing the photo slides one line towards sense
// per step over the old picture, which stays in place, and the edge it
// leaves receives the photo's next line, taken from the photo's far side
// inwards. No waits.
void efectoCobertura(uint8* photo, uint8 sense) {
    int16 x, y;

    switch (sense) {
        case LEFT:
            for (x = LAST_COL; x >= 0; x--) {
                lcd_shift(LEFT, 0, x, LAST_ROW, LAST_COL);
                lcd_putColumn(LAST_COL, LAST_COL - x, 0, LAST_ROW, 0, photo);
            }
            break;
        case RIGHT:
            for (x = 0; x <= LAST_COL; x++) {
                lcd_shift(RIGHT, 0, 0, LAST_ROW, x);
                lcd_putColumn(0, LAST_COL - x, 0, LAST_ROW, 0, photo);
            }
            break;
        case UP:
            for (y = LAST_ROW; y >= 0; y--) {
                lcd_shift(UP, y, 0, LAST_ROW, LAST_COL);
                lcd_putRow(LAST_ROW, LAST_ROW - y, 0, LAST_COL, 0, photo);
            }
            break;
        case DOWN:
            for (y = 0; y <= LAST_ROW; y++) {
                lcd_shift(DOWN, 0, 0, y, LAST_COL);
                lcd_putRow(0, LAST_ROW - y, 0, LAST_COL, 0, photo);
            }
            break;
        default: break;
    }
}
