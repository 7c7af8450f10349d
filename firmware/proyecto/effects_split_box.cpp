// The split and box effects: the photo is painted over the old picture, at
// its own place, along lines that move symmetrically towards the middle of
// the screen or away from it. Nothing on the screen moves. The splits use
// only the axis of the direction (vertical lines for LEFT and RIGHT,
// horizontal lines for UP and DOWN) and draw nothing for a direction above
// DOWN; the boxes ignore the direction.
#include "proyecto.h"
#include "timers.h"

// Waits after each step, in ms.
static constexpr uint16 SPLIT_COLUMN_DELAY = 10;
static constexpr uint16 SPLIT_ROW_DELAY = 13;
static constexpr uint16 BOX_DELAY = 15;

static constexpr uint16 LAST_COL = LCD_COLS - 1;  // byte column 159
static constexpr uint16 LAST_ROW = LCD_ROWS - 1;  // row 239

// Byte column c of the photo, full height, at its own place.
static void splitColumn(uint16 c, uint8* photo) { lcd_putColumn(c, c, 0, LAST_ROW, 0, photo); }

// Row y of the photo, full width, at its own place.
static void splitRow(uint16 y, uint8* photo) { lcd_putRow(y, y, 0, LAST_COL, 0, photo); }

// Split in: two lines start at opposite edges and meet in the middle; each
// step copies the far line j, then the near line i. 80 steps of 10 ms
// horizontally, 120 of 13 ms vertically.
void efectoDivisionEntrante(uint8* photo, uint8 sense) {
    uint16 i = 0;
    uint16 j;

    if (sense == LEFT || sense == RIGHT) {
        for (j = LAST_COL; j > 79 && i <= 79; i++, j--) {
            splitColumn(j, photo);
            splitColumn(i, photo);
            sw_delay_ms(SPLIT_COLUMN_DELAY);
        }
    } else if (sense == UP || sense == DOWN) {
        for (j = LAST_ROW; j > 119 && i <= 119; i++, j--) {
            splitRow(j, photo);
            splitRow(i, photo);
            sw_delay_ms(SPLIT_ROW_DELAY);
        }
    }
}

// Split out: two lines start in the middle and part towards opposite edges;
// each step copies the lower line j, then the upper line i. 80 steps of
// 10 ms horizontally, 120 of 13 ms vertically.
void efectoDivisionSaliente(uint8* photo, uint8 sense) {
    uint16 i, j;

    if (sense == LEFT || sense == RIGHT) {
        for (i = 80, j = 79; i <= LAST_COL; i++, j--) {
            splitColumn(j, photo);
            splitColumn(i, photo);
            sw_delay_ms(SPLIT_COLUMN_DELAY);
        }
    } else if (sense == UP || sense == DOWN) {
        for (i = 120, j = 119; i <= LAST_ROW; i++, j--) {
            splitRow(j, photo);
            splitRow(i, photo);
            sw_delay_ms(SPLIT_ROW_DELAY);
        }
    }
}

// Box in: a rectangle outline starts at the screen's border and moves in by
// one byte column on each side and one row at top and bottom per step; the
// horizontal bound ends it after 80 steps of 15 ms.
void efectoCuadradoEntrante(uint8* photo, uint8) {
    uint16 i, j;

    for (i = 0, j = 0; i <= 79 && j <= 119; i++, j++) {
        lcd_putBox(i, LAST_COL - i, j, LAST_ROW - j, photo);
        sw_delay_ms(BOX_DELAY);
    }
}

// Box out: a rectangle outline starts at the centre (byte columns 79 to 80,
// rows 119 to 120) and grows by one row at top and bottom per step but by
// one byte column on each side only after a step with an odd j, so that in
// pixels it grows at the same pace both ways. Once it is full height, j
// stays at the last row and the outline widens by one byte column a step
// until it reaches the screen's sides: 140 steps of 15 ms.
void efectoCuadradoSaliente(uint8* photo, uint8) {
    uint16 i = 80;
    uint16 j = 120;

    while (i <= LAST_COL || j <= LAST_ROW) {
        if (j >= LAST_ROW) j = LAST_ROW;
        lcd_putRow(j, j, LAST_COL - i, i, LAST_COL - i, photo);
        lcd_putRow(LAST_ROW - j, LAST_ROW - j, LAST_COL - i, i, LAST_COL - i, photo);
        lcd_putColumn(LAST_COL - i, LAST_COL - i, LAST_ROW - j, j, LAST_ROW - j, photo);
        lcd_putColumn(i, i, LAST_ROW - j, j, LAST_ROW - j, photo);
        sw_delay_ms(BOX_DELAY);
        i = i + (j % 2);
        j = j + 1;
    }
}
