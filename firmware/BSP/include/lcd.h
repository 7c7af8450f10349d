// Interim framebuffer declarations for the application's copies, until the
// display module (lcd_init, drawing, text) replaces this header.
#ifndef LCD_H
#define LCD_H

#include "common_types.h"

inline constexpr uint16 LCD_WIDTH = 320;  // pixels
inline constexpr uint16 LCD_HEIGHT = 240;
inline constexpr uint16 LCD_COLS = LCD_WIDTH / 2;  // bytes per row
inline constexpr uint16 LCD_ROWS = LCD_HEIGHT;
inline constexpr uint32 LCD_BUFFER_SIZE = LCD_WIDTH * LCD_HEIGHT / 2;  // bytes

inline constexpr uint8 WHITE = 0x0;
inline constexpr uint8 LIGHTGRAY = 0x5;
inline constexpr uint8 DARKGRAY = 0xa;
inline constexpr uint8 BLACK = 0xf;

extern uint8 lcd_buffer[LCD_BUFFER_SIZE];

#endif  // LCD_H
