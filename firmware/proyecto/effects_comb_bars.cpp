// The comb and bars effects. Both use only the axis of the direction: LEFT
// and RIGHT give one animation, UP and DOWN another, and a direction above
// DOWN draws nothing.
//
// Comb: the screen is cut into bands (six of 40 rows, or eight of 20 byte
// columns); in each band the old picture slides out and uncovers the photo,
// neighbouring bands sliding opposite ways. A draw k = rand() mod bands
// moves band k + 1 and every later band one step, so the counters never
// decrease from the first band to the last, and the effect ends when the
// first band is complete. No waits.
//
// Bars: the photo replaces the old picture one full line at a time, the
// lines drawn at random without repeats; 6 ms after each line.
#include "proyecto.h"
#include "timers.h"

static constexpr uint16 LAST_COL = LCD_COLS - 1;  // byte column 159
static constexpr uint16 LAST_ROW = LCD_ROWS - 1;  // row 239

static constexpr uint8 COMB_ROW_BANDS = 6;    // horizontal form: bands of rows
static constexpr uint16 COMB_BAND_ROWS = 40;  // rows per band
static constexpr uint8 COMB_COL_BANDS = 8;    // vertical form: bands of byte columns
static constexpr uint16 COMB_BAND_COLS = 20;  // byte columns per band
static constexpr uint16 BARS_DELAY = 6;       // ms after each line

// One step of horizontal band m (0 to 5 here: band m + 1 of the comb) whose
// counter is n: the first, third and fifth bands slide right and uncover the
// photo from the left edge, the others slide left and uncover it from the
// right edge.
static void combRowBandStep(uint8 m, int16 n, uint8* photo) {
    const uint16 top = (uint16)(m * COMB_BAND_ROWS);
    const uint16 bottom = (uint16)(top + COMB_BAND_ROWS - 1);

    if (m % 2 == 0) {
        lcd_shift(RIGHT, top, n, bottom, LAST_COL);
        lcd_putColumn(n, n, top, bottom, top, photo);
    } else {
        lcd_shift(LEFT, top, 0, bottom, LAST_COL - n);
        lcd_putColumn(LAST_COL - n, LAST_COL - n, top, bottom, top, photo);
    }
}

// One step of vertical band m (0 to 7: band m + 1 of the comb) whose counter
// is n: the first, third, fifth and seventh bands slide down and uncover the
// photo from the top, the others slide up and uncover it from the bottom.
static void combColumnBandStep(uint8 m, int16 n, uint8* photo) {
    const uint16 left = (uint16)(m * COMB_BAND_COLS);
    const uint16 right = (uint16)(left + COMB_BAND_COLS - 1);

    if (m % 2 == 0) {
        lcd_shift(DOWN, n, left, LAST_ROW, right);
        lcd_putRow(n, n, left, right, left, photo);
    } else {
        lcd_shift(UP, 0, left, LAST_ROW - n, right);
        lcd_putRow(LAST_ROW - n, LAST_ROW - n, left, right, left, photo);
    }
}

// Horizontal comb: col[m] is the step counter of band m + 1; a band is
// complete after 160 steps.
static void combRows(uint8* photo) {
    int16 col[COMB_ROW_BANDS];
    uint8 m;

    for (m = 0; m < COMB_ROW_BANDS; m++) col[m] = 0;
    while (col[0] <= (int16)LAST_COL) {
        for (m = (uint8)(rand() % COMB_ROW_BANDS); m < COMB_ROW_BANDS && col[m] <= (int16)LAST_COL; m++) {
            combRowBandStep(m, col[m], photo);
            col[m]++;
        }
    }
}

// Vertical comb: row[m] is the step counter of band m + 1; a band is
// complete after 240 steps.
static void combColumns(uint8* photo) {
    int16 row[COMB_COL_BANDS];
    uint8 m;

    for (m = 0; m < COMB_COL_BANDS; m++) row[m] = 0;
    while (row[0] <= (int16)LAST_ROW) {
        for (m = (uint8)(rand() % COMB_COL_BANDS); m < COMB_COL_BANDS && row[m] <= (int16)LAST_ROW; m++) {
            combColumnBandStep(m, row[m], photo);
            row[m]++;
        }
    }
}

void efectoPeine(uint8* photo, uint8 sense) {
    if (sense == LEFT || sense == RIGHT) {
        combRows(photo);
    } else if (sense == UP || sense == DOWN) {
        combColumns(photo);
    }
}

// Bars, horizontal form: every byte column of the photo is drawn once, full
// height at its own place, in random order: j = rand() mod 160, drawn again
// while column j is marked in columnas (bit j mod 16 of columnas[j div 16]).
static void barsColumns(uint8* photo) {
    uint16 columnas[LCD_COLS / 16];
    uint16 n, j;

    for (n = 0; n < LCD_COLS / 16; n++) columnas[n] = 0;
    for (n = 0; n < LCD_COLS; n++) {
        do {
            j = (uint16)(rand() % LCD_COLS);
        } while (columnas[j / 16] & (1 << (j % 16)));
        columnas[j / 16] |= (uint16)(1 << (j % 16));
        lcd_putColumn(j, j, 0, LAST_ROW, 0, photo);
        sw_delay_ms(BARS_DELAY);
    }
}

// Bars, vertical form: every row of the photo is drawn once, full width, in
// random order, rows already drawn being marked in filas.
static void barsRows(uint8* photo) {
    uint16 filas[LCD_ROWS / 16];
    uint16 n, j;

    for (n = 0; n < LCD_ROWS / 16; n++) filas[n] = 0;
    for (n = 0; n < LCD_ROWS; n++) {
        do {
            j = (uint16)(rand() % LCD_ROWS);
        } while (filas[j / 16] & (1 << (j % 16)));
        filas[j / 16] |= (uint16)(1 << (j % 16));
        lcd_putRow(j, j, 0, LAST_COL, 0, photo);
        sw_delay_ms(BARS_DELAY);
    }
}

void efectoBarras(uint8* photo, uint8 sense) {
    if (sense == LEFT || sense == RIGHT) {
        barsColumns(photo);
    } else if (sense == UP || sense == DOWN) {
        barsRows(photo);
    }
}
