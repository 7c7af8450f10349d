// Display driver: the framebuffer and its drawing primitives, text in the
// 8 x 16 font, and the set-up of the S3C44B0X's LCD controller for the
// board's 320 x 240 panel in 16 grays, 4-bit single scan.
//
// Every drawing primitive ends in lcd_putpixel, one read-modify-write of a
// byte per pixel. Pixels off the screen (x > 319 or y > 239) are ignored, so
// that nothing is ever written outside lcd_buffer: the settings menu's
// status line reaches y = 240 with the blank last row of its cells.
#include "lcd.h"

#include "common_functions.h"
#include "common_types.h"
#include "s3c44b0x.h"

// Character cell (pixels), and the last x at which a character still fits
// on its line at normal and at double size.
static constexpr uint16 CHAR_WIDTH = 8;
static constexpr uint16 CHAR_HEIGHT = 16;
static constexpr uint16 LAST_CHAR_X = LCD_WIDTH - CHAR_WIDTH;       // 312
static constexpr uint16 LAST_CHAR_X2 = LCD_WIDTH - 2 * CHAR_WIDTH;  // 304

// The panel's timing and geometry in the controller's fields.
// VCLK = MCLK / (2 * CLKVAL): about 1.14 MHz at 64 MHz.
static constexpr uint32 LCD_CLKVAL = 28;
static constexpr uint32 LCD_LINEBLANK = 0;
static constexpr uint32 LCD_HOZVAL = LCD_WIDTH / 4 - 1;  // four pixels per VCLK
static constexpr uint32 LCD_LINEVAL = LCD_HEIGHT - 1;
static constexpr uint32 LCD_PAGEWIDTH = LCD_COLS / 2;  // half-words per row
static constexpr uint32 LCD_OFFSIZE = 0;
// Address bits 21:1 of a half-word address within its 4 MB bank.
static constexpr uint32 LCD_BANK_OFFSET_MASK = 0x3fffff;

// Dithering set-up of the gray levels: the mode and one pattern per duty.
static constexpr uint32 LCD_DITHMODE = 0x12210;
static constexpr uint32 LCD_DP1_2 = 0xa5a5;
static constexpr uint32 LCD_DP4_7 = 0xba5da65;
static constexpr uint32 LCD_DP3_5 = 0xa5a5f;
static constexpr uint32 LCD_DP2_3 = 0xd6b;
static constexpr uint32 LCD_DP5_7 = 0xeb7b5ed;
static constexpr uint32 LCD_DP3_4 = 0x7dbe;
static constexpr uint32 LCD_DP4_5 = 0x7ebdf;
static constexpr uint32 LCD_DP6_7 = 0x7fdfbfe;

uint8 lcd_buffer[LCD_BUFFER_SIZE] __attribute__((aligned(4)));

// Low byte of LCDCON1 as read back after the last lcd_on or lcd_off; bit 0
// is set while the display is on.
static uint8 state;

// Records the controller's state after a change of ENVID.
static void lcd_refresh_state() { state = (uint8)LCDCON1; }

// Clears the screen to white, column by column.
void lcd_clear() {
    for (uint32 x = 0; x < LCD_WIDTH; x++) {
        for (uint32 y = 0; y < LCD_HEIGHT; y++) {
            lcd_putpixel((uint16)x, (uint16)y, WHITE);
        }
    }
}

// Sets pixel (x, y) to gray code c, keeping its neighbour in the same byte.
void lcd_putpixel(uint16 x, uint16 y, uint8 c) {
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT) {
        return;
    }
    uint16 i = (uint16)(x / 2 + y * LCD_COLS);
    uint32 shift = (x & 1) ? 0 : 4;
    lcd_buffer[i] = (uint8)((lcd_buffer[i] & ~(0xf << shift)) | (c << shift));
}

// Gray code of pixel (x, y); white off the screen.
uint8 lcd_getpixel(uint16 x, uint16 y) {
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT) {
        return WHITE;
    }
    uint16 i = (uint16)(x / 2 + y * LCD_COLS);
    uint32 shift = (x & 1) ? 0 : 4;
    return (uint8)((lcd_buffer[i] >> shift) & 0xf);
}

// Horizontal band: columns xleft to xright inclusive, rows y to
// y + width - 1 (it grows downwards).
void lcd_draw_hrow(uint16 xleft, uint16 xright, uint16 y, uint8 color, uint16 width) {
    for (uint32 x = xleft; x <= xright; x++) {
        for (uint32 row = y; row < (uint32)y + width; row++) {
            lcd_putpixel((uint16)x, (uint16)row, color);
        }
    }
}

// Vertical band: rows yup to ydown inclusive, columns x to x + width - 1
// (it grows to the right).
void lcd_draw_vrow(uint16 yup, uint16 ydown, uint16 x, uint8 color, uint16 width) {
    for (uint32 y = yup; y <= ydown; y++) {
        for (uint32 col = x; col < (uint32)x + width; col++) {
            lcd_putpixel((uint16)col, (uint16)y, color);
        }
    }
}

// Outline of a rectangle with lines `width` pixels thick. Every line grows
// right and down from its coordinate, so the outline covers (xleft, yup) to
// (xright + width - 1, ydown + width - 1).
void lcd_draw_box(uint16 xleft, uint16 yup, uint16 xright, uint16 ydown, uint8 color, uint16 width) {
    lcd_draw_hrow(xleft, xright, yup, color, width);
    lcd_draw_vrow(yup, ydown, xleft, color, width);
    lcd_draw_hrow(xleft, (uint16)(xright + width - 1), ydown, color, width);
    lcd_draw_vrow(yup, (uint16)(ydown + width - 1), xright, color, width);
}

// Rectangle from (xleft, yup) to (xright, ydown) inclusive, filled.
void lcd_draw_filled_box(uint16 xleft, uint16 yup, uint16 xright, uint16 ydown, uint8 color) {
    for (uint32 row = yup; row <= ydown; row++) {
        lcd_draw_hrow(xleft, xright, (uint16)row, color, 1);
    }
}

// The 8 x 16 cell of ch with its top-left pixel at (x, y): ink in `color`,
// the rest of the cell white.
void lcd_putchar(uint16 x, uint16 y, uint8 color, char ch) {
    const uint8* glyph = &font[(uint8)ch * CHAR_HEIGHT];

    for (uint32 r = 0; r < CHAR_HEIGHT; r++) {
        for (uint32 k = 0; k < CHAR_WIDTH; k++) {
            uint8 c = (glyph[r] & (0x80 >> k)) ? color : WHITE;
            lcd_putpixel((uint16)(x + k), (uint16)(y + r), c);
        }
    }
}

// The string s from (x, y) on, wrapping to the start of the next text line
// when the next character would not fit.
void lcd_puts(uint16 x, uint16 y, uint8 color, char* s) {
    while (*s != '\0') {
        lcd_putchar(x, y, color, *s);
        s++;
        x = (uint16)(x + CHAR_WIDTH);
        if (x > LAST_CHAR_X) {
            y = (uint16)(y + CHAR_HEIGHT);
            x = 0;
        }
    }
}

// i in decimal.
void lcd_putint(uint16 x, uint16 y, uint8 color, int32 i) { lcd_puts(x, y, color, int32ToString(i)); }

// i in hexadecimal, lower case, no prefix.
void lcd_puthex(uint16 x, uint16 y, uint8 color, uint32 i) { lcd_puts(x, y, color, hexToString((int32)i)); }

// The cell of ch at double size, 16 x 32: each font pixel a 2 x 2 block.
void lcd_putchar_x2(uint16 x, uint16 y, uint8 color, char ch) {
    const uint8* glyph = &font[(uint8)ch * CHAR_HEIGHT];

    for (uint32 r = 0; r < 2 * CHAR_HEIGHT; r++) {
        for (uint32 k = 0; k < 2 * CHAR_WIDTH; k++) {
            uint8 c = (glyph[r / 2] & (0x80 >> (k / 2))) ? color : WHITE;
            lcd_putpixel((uint16)(x + k), (uint16)(y + r), c);
        }
    }
}

// A string at double size, wrapping as lcd_puts does.
void lcd_puts_x2(uint16 x, uint16 y, uint8 color, char* s) {
    while (*s != '\0') {
        lcd_putchar_x2(x, y, color, *s);
        s++;
        x = (uint16)(x + 2 * CHAR_WIDTH);
        if (x > LAST_CHAR_X2) {
            y = (uint16)(y + 2 * CHAR_HEIGHT);
            x = 0;
        }
    }
}

// i in decimal at double size.
void lcd_putint_x2(uint16 x, uint16 y, uint8 color, int32 i) { lcd_puts_x2(x, y, color, int32ToString(i)); }

// i in hexadecimal at double size.
void lcd_puthex_x2(uint16 x, uint16 y, uint8 color, uint32 i) { lcd_puts_x2(x, y, color, hexToString((int32)i)); }

// Programs the controller to scan lcd_buffer onto the panel in 16 grays and
// leaves the display off. The byte swap makes the controller show the bytes
// of each word in address order, so the panel shows the buffer's layout.
void lcd_init() {
    uint32 start = (uint32)lcd_buffer;
    uint32 end = start + LCD_BUFFER_SIZE;

    DITHMODE = LCD_DITHMODE;
    DP1_2 = LCD_DP1_2;
    DP4_7 = LCD_DP4_7;
    DP3_5 = LCD_DP3_5;
    DP2_3 = LCD_DP2_3;
    DP5_7 = LCD_DP5_7;
    DP3_4 = LCD_DP3_4;
    DP4_5 = LCD_DP4_5;
    DP6_7 = LCD_DP6_7;
    // The lookup tables serve only the colour and 4-gray modes.
    REDLUT = 0;
    GREENLUT = 0;
    BLUELUT = 0;
    // Output off, 4-bit single scan, shortest line pulse and delay, no
    // signal inverted.
    LCDCON1 = (LCD_CLKVAL << LCDCON1_CLKVAL_SHIFT) | (LCDCON1_DISMODE_4BIT_SINGLE << LCDCON1_DISMODE_SHIFT);
    LCDCON2 = (LCD_LINEBLANK << LCDCON2_LINEBLANK_SHIFT) | (LCD_HOZVAL << LCDCON2_HOZVAL_SHIFT) |
              (LCD_LINEVAL << LCDCON2_LINEVAL_SHIFT);
    // No self-refresh.
    LCDCON3 = 0;
    // Bank and start come from LCDSADDR1 (address bits 27:1), the end from
    // LCDSADDR2 (bits 21:1 only): the buffer must not cross a 4 MB bank.
    LCDSADDR1 = (LCDSADDR1_MODESEL_16GRAY << LCDSADDR1_MODESEL_SHIFT) | (start >> 1);
    LCDSADDR2 = LCDSADDR2_BSWP | ((end & LCD_BANK_OFFSET_MASK) >> 1);
    // One row per page, no virtual screen.
    LCDSADDR3 = (LCD_OFFSIZE << LCDSADDR3_OFFSIZE_SHIFT) | (LCD_PAGEWIDTH << LCDSADDR3_PAGEWIDTH_SHIFT);
    lcd_off();
}

// Switches the video output on; the controller then scans continuously.
void lcd_on() {
    LCDCON1 = LCDCON1 | LCDCON1_ENVID;
    lcd_refresh_state();
}

// Switches the video output off.
void lcd_off() {
    LCDCON1 = LCDCON1 & ~LCDCON1_ENVID;
    lcd_refresh_state();
}

// Low byte of LCDCON1 after the last lcd_on or lcd_off: 0x21 on, 0x20 off
// with the settings of lcd_init, 0 before either has run.
uint8 lcd_status() { return state; }

// Draws the 320 x 240 4-bit BMP file at bmp straight into the framebuffer:
// its rows are stored bottom-up, 160 bytes each, with 0 the darkest level,
// so each row is copied to its mirrored place with every byte complemented.
void lcd_putWallpaper(uint8* bmp) {
    uint32 offset = (uint32)bmp[10] | ((uint32)bmp[11] << 8) | ((uint32)bmp[12] << 16) | ((uint32)bmp[13] << 24);
    const uint8* pixels = bmp + offset;

    for (uint32 ySrc = 0; ySrc < LCD_ROWS; ySrc++) {
        uint32 yDst = LCD_ROWS - 1 - ySrc;
        for (uint32 x = 0; x < LCD_COLS; x++) {
            lcd_buffer[yDst * LCD_COLS + x] = (uint8)~pixels[ySrc * LCD_COLS + x];
        }
    }
}
