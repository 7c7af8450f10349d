// The dissolve and flash effects, which ignore the direction.
//
// Dissolve cuts the screen into an 8 x 8 grid of tiles of 20 byte columns
// by 30 rows and shows the photo's tiles one at a time in random order.
// Flash fades the old picture to black and then the photo in from black in
// steps of five gray levels, computing every frame in bkUpBuffer and
// showing it whole, so that a half-computed frame never reaches the screen.
#include "proyecto.h"
#include "timers.h"

static constexpr uint8 DISSOLVE_GRID = 8;         // tiles per row and per column
static constexpr uint8 DISSOLVE_TILES = 64;       // DISSOLVE_GRID squared
static constexpr uint16 DISSOLVE_TILE_COLS = 20;  // byte columns of a tile
static constexpr uint16 DISSOLVE_TILE_ROWS = 30;  // rows of a tile
static constexpr uint16 DISSOLVE_DELAY = 13;      // ms after each tile

static constexpr uint8 FLASH_PASSES = 4;  // darkening passes, then as many brightening
static constexpr uint16 FLASH_STEP = 5;   // gray levels per pass

// Dissolve: 64 steps, one per tile. A tile is drawn by rand() mod 64, drawing
// again while that tile is already shown; cuadrados holds one bit per tile
// shown (bit j mod 8 of cuadrados[j div 8]). 13 ms after each tile.
void efectoDisolver(uint8* photo, uint8) {
    uint8 cuadrados[DISSOLVE_GRID];
    uint8 n, j;

    for (n = 0; n < DISSOLVE_GRID; n++) cuadrados[n] = 0;
    for (n = 0; n < DISSOLVE_TILES; n++) {
        do {
            j = (uint8)(rand() % DISSOLVE_TILES);
        } while (cuadrados[j / DISSOLVE_GRID] & (1 << (j % DISSOLVE_GRID)));
        cuadrados[j / DISSOLVE_GRID] |= (uint8)(1 << (j % DISSOLVE_GRID));

        const uint16 left = (uint16)((j % DISSOLVE_GRID) * DISSOLVE_TILE_COLS);
        const uint16 up = (uint16)((j / DISSOLVE_GRID) * DISSOLVE_TILE_ROWS);
        lcd_putSquare(left, left + DISSOLVE_TILE_COLS - 1, up, up + DISSOLVE_TILE_ROWS - 1, photo);
        sw_delay_ms(DISSOLVE_DELAY);
    }
}

// One darkening pass over bkUpBuffer: both gray values of every byte go
// FLASH_STEP levels darker, each stopping at 15 (BLACK); the upper nibble
// first.
static void flashDarken() {
    uint16 aux;
    uint32 k;

    for (k = 0; k < LCD_BUFFER_SIZE; k++) {
        aux = bkUpBuffer[k];
        if ((aux & 0xF0) + (FLASH_STEP << 4) > 0xF0) {
            aux = (aux & 0x0F) | 0xF0;
        } else {
            aux = aux + (FLASH_STEP << 4);
        }
        if ((aux & 0x0F) + FLASH_STEP > 0x0F) {
            aux = (aux & 0xF0) | 0x0F;
        } else {
            aux = aux + FLASH_STEP;
        }
        bkUpBuffer[k] = (uint8)aux;
    }
}

// One brightening pass over bkUpBuffer: both gray values of every byte go
// FLASH_STEP levels lighter, each stopping at the gray value of the same
// nibble of the photo; the upper nibble first. A nibble is only lowered
// while it stays at or above the photo's, so the subtraction never borrows
// from the upper nibble.
static void flashBrighten(const uint8* photo) {
    uint16 aux, p;
    uint32 k;

    for (k = 0; k < LCD_BUFFER_SIZE; k++) {
        aux = bkUpBuffer[k];
        p = photo[k];
        if ((aux & 0xF0) >= (p & 0xF0) + (FLASH_STEP << 4)) {
            aux = aux - (FLASH_STEP << 4);
        } else {
            aux = (aux & 0x0F) | (p & 0xF0);
        }
        if ((aux & 0x0F) >= (p & 0x0F) + FLASH_STEP) {
            aux = aux - FLASH_STEP;
        } else {
            aux = (aux & 0xF0) | (p & 0x0F);
        }
        bkUpBuffer[k] = (uint8)aux;
    }
}

// Flash: four darkening passes (the old picture reaches black on the third)
// and four brightening passes towards the photo (reached on the third). Each
// pass saves the screen to bkUpBuffer, computes the next frame there and
// shows it whole. No waits; bkUpBuffer holds the photo at the end.
void efectoFlash(uint8* photo, uint8) {
    uint8 pass;

    for (pass = 0; pass < FLASH_PASSES; pass++) {
        lcd_backUp();
        flashDarken();
        lcd_restore();
    }
    for (pass = 0; pass < FLASH_PASSES; pass++) {
        lcd_backUp();
        flashBrighten(photo);
        lcd_restore();
    }
}
