// Interim home of the framebuffer, until the display module replaces it.
#include "lcd.h"

uint8 lcd_buffer[LCD_BUFFER_SIZE];
