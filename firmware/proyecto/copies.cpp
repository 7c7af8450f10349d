// Copies into, within and out of the framebuffer: block transfers over the
// chip's ZDMA0 channel, byte columns by the processor. Every operation waits
// for its last byte, so the caller may use the result at once; at most one
// transfer is in flight and only the main thread copies.
#include "proyecto.h"
#include "s3c44b0x.h"

// The destination's option bits of a memory-to-memory copy (0x80000000).
static constexpr uint32 ZDMA_DEST_OPTION = ZDIDES_OPT_MEMORY << DIDES_OPT_SHIFT;
// The copies' request mode (0x24000000): software-started, the whole count
// in units of the source's data size, no interrupt (the end is polled).
static constexpr uint32 ZDMA_COUNT_MODE = (DICNT_QTY_WHOLE << DICNT_QTY_SHIFT) | (DICNT_TMD_UNIT << DICNT_TMD_SHIFT) |
                                          (DICNT_INTS_POLLING << DICNT_INTS_SHIFT);

// Screen row of a miniature's top row.
static constexpr uint16 MIN_SCREEN_ROW = 75;

uint8 bkUpBuffer[LCD_BUFFER_SIZE];

// Enables ZDMA0 as set up, starts it and waits until its current count has
// run out. The memory barrier keeps the compiler from moving framebuffer
// accesses across the transfer.
static void zdma0_run() {
    ZDICNT0 = ZDICNT0 | DICNT_EN;
    ZDCON0 = DCON_CMD_START << DCON_CMD_SHIFT;
    while ((ZDCCNT0 & DICNT_ICNT_MASK) != 0) {
    }
    asm volatile("" ::: "memory");
}

void zDMA_transfer(uint8* src, uint8* dst, uint32 size, uint8 mode) {
    // Bits 1:0 of the mode are the source's address step, 3:2 the
    // destination's, in the codes of the registers' DAL fields.
    ZDISRC0 = (DST_BYTE << DISRC_DST_SHIFT) | ((uint32)(mode & 0x3) << DAL_SHIFT) | (uint32)src;
    ZDIDES0 = ZDMA_DEST_OPTION | ((uint32)((mode & 0xC) >> 2) << DAL_SHIFT) | (uint32)dst;
    ZDICNT0 = ZDMA_COUNT_MODE | (size & DICNT_ICNT_MASK);
    zdma0_run();
}

void lcd_putPhoto(uint8* photo) { zDMA_transfer(photo, lcd_buffer, LCD_BUFFER_SIZE, SRC_INCR | DES_INCR); }

void lcd_putRow(uint16 yLcd, uint16 yPhoto, uint16 colLcdLeft, uint16 colLcdRight, uint16 colPhotoLeft, uint8* photo) {
    zDMA_transfer(photo + yPhoto * LCD_COLS + colPhotoLeft, lcd_buffer + yLcd * LCD_COLS + colLcdLeft,
                  colLcdRight - colLcdLeft + 1, SRC_INCR | DES_INCR);
}

void lcd_putColumn(uint16 colLcd, uint16 colPhoto, uint16 yLcdUp, uint16 yLcdDown, uint16 yPhotoUp, uint8* photo) {
    uint16 k;

    for (k = 0; yLcdUp + k <= yLcdDown; k++) {
        lcd_buffer[(yLcdUp + k) * LCD_COLS + colLcd] = photo[(yPhotoUp + k) * LCD_COLS + colPhoto];
    }
}

void lcd_putSquare(uint16 colLeft, uint16 colRight, uint16 yUp, uint16 yDown, uint8* photo) {
    uint16 y;

    for (y = yUp; y <= yDown; y++) {
        lcd_putRow(y, y, colLeft, colRight, colLeft, photo);
    }
}

void lcd_putBox(uint16 colLeft, uint16 colRight, uint16 yUp, uint16 yDown, uint8* photo) {
    lcd_putRow(yUp, yUp, colLeft, colRight, colLeft, photo);
    lcd_putRow(yDown, yDown, colLeft, colRight, colLeft, photo);
    lcd_putColumn(colLeft, colLeft, yUp, yDown, yUp, photo);
    lcd_putColumn(colRight, colRight, yUp, yDown, yUp, photo);
}

void lcd_putMiniaturePhoto(uint8* min, uint8 pos) {
    uint16 b = (8 + 152 * (pos & 1)) / 2;
    uint16 i;

    for (i = 0; i < MIN_ROWS; i++) {
        zDMA_transfer(min + i * MIN_COLS, lcd_buffer + (MIN_SCREEN_ROW + i) * LCD_COLS + b, MIN_COLS,
                      SRC_INCR | DES_INCR);
    }
}

void lcd_backUp() { zDMA_transfer(lcd_buffer, bkUpBuffer, LCD_BUFFER_SIZE, SRC_INCR | DES_INCR); }

void lcd_restore() { zDMA_transfer(bkUpBuffer, lcd_buffer, LCD_BUFFER_SIZE, SRC_INCR | DES_INCR); }

// A word fill from a zero word on this function's stack: safe only because
// the function waits for the end of the transfer.
void lcd_clearDMA() {
    volatile uint32 clear = 0;

    ZDISRC0 = (DST_WORD << DISRC_DST_SHIFT) | (DAL_FIXED << DAL_SHIFT) | (uint32)&clear;
    ZDIDES0 = ZDMA_DEST_OPTION | (DAL_INCREMENT << DAL_SHIFT) | (uint32)lcd_buffer;
    ZDICNT0 = ZDMA_COUNT_MODE | LCD_BUFFER_SIZE;
    zdma0_run();
}
