// Display: the framebuffer, pixel drawing, 8 x 16 text and the LCD controller.
//
// The screen is 320 x 240 pixels of 4-bit gray codes, two to a byte, held in
// lcd_buffer: pixel (x, y) is in byte y * 160 + x / 2, the even-x pixel in the
// high nibble. x grows to the right and y downwards from the top-left corner.
// A higher code is darker: 0 is white, 15 black. The LCD controller scans
// the buffer by its own DMA once lcd_init and lcd_on have run, so whatever is
// drawn shows from the next refresh on.
#ifndef LCD_H
#define LCD_H

#include "common_types.h"

// Geometry (pixels, and bytes per row).
inline constexpr uint16 LCD_WIDTH = 320;
inline constexpr uint16 LCD_HEIGHT = 240;
inline constexpr uint16 LCD_COLS = LCD_WIDTH / 2;
inline constexpr uint16 LCD_ROWS = LCD_HEIGHT;
inline constexpr uint32 LCD_BUFFER_SIZE = (uint32)LCD_WIDTH * LCD_HEIGHT / 2;

// Gray codes, 0 to 15; the codes in between are the intermediate grays.
inline constexpr uint8 WHITE = 0x0;
inline constexpr uint8 LIGHTGRAY = 0x5;
inline constexpr uint8 DARKGRAY = 0xa;
inline constexpr uint8 BLACK = 0xf;

// The framebuffer. Word-aligned, and inside one 4 MB-aligned region of RAM,
// as the controller's address registers require (the link checks it).
extern uint8 lcd_buffer[LCD_BUFFER_SIZE];

// The 8 x 16 font: the glyph of code ch is bytes ch * 16 to ch * 16 + 15, one
// byte per pixel row from the top, bit 7 the leftmost column, 1 = ink.
extern const uint8 font[4096];

// Drawing. Coordinates are pixels; a colour is a gray code. Pixels that
// fall off the screen are not drawn.
void lcd_clear();
void lcd_putpixel(uint16 x, uint16 y, uint8 c);
uint8 lcd_getpixel(uint16 x, uint16 y);
void lcd_draw_hrow(uint16 xleft, uint16 xright, uint16 y, uint8 color, uint16 width);
void lcd_draw_vrow(uint16 yup, uint16 ydown, uint16 x, uint8 color, uint16 width);
void lcd_draw_box(uint16 xleft, uint16 yup, uint16 xright, uint16 ydown, uint8 color, uint16 width);
void lcd_draw_filled_box(uint16 xleft, uint16 yup, uint16 xright, uint16 ydown, uint8 color);

// Text, opaque: every pixel of a character cell is painted, the glyph in
// `color` and the rest white.
void lcd_putchar(uint16 x, uint16 y, uint8 color, char ch);
void lcd_puts(uint16 x, uint16 y, uint8 color, char* s);
void lcd_putint(uint16 x, uint16 y, uint8 color, int32 i);
void lcd_puthex(uint16 x, uint16 y, uint8 color, uint32 i);
void lcd_putchar_x2(uint16 x, uint16 y, uint8 color, char ch);
void lcd_puts_x2(uint16 x, uint16 y, uint8 color, char* s);
void lcd_putint_x2(uint16 x, uint16 y, uint8 color, int32 i);
void lcd_puthex_x2(uint16 x, uint16 y, uint8 color, uint32 i);

// The LCD controller.
void lcd_init();
void lcd_on();
void lcd_off();
uint8 lcd_status();
void lcd_putWallpaper(uint8* bmp);

#endif  // LCD_H
