// The screen shift: moves a rectangular region of the framebuffer by one
// byte column or one row, with ZDMA0 transfers inside lcd_buffer. The line at
// the region's leading edge is overwritten; the line at its trailing edge
// keeps its bytes until the caller paints over it.
//
// The moves overlap their own source, so the order of the transfers is what
// keeps them safe: data that moves towards lower addresses goes by ascending
// copies, data that moves towards higher addresses by descending copies or
// row by row from the far end, and every byte is read before it is
// overwritten.
#include "proyecto.h"

// Moves the region of rows initRow..endRow and byte columns initCol..endCol
// (both inclusive) one step towards sense: LEFT and RIGHT by one byte
// column, UP and DOWN by one row. A sense above DOWN does nothing. The
// region must lie on the screen with its bounds in order.
void lcd_shift(uint8 sense, uint16 initRow, uint16 initCol, uint16 endRow, uint16 endCol) {
    const boolean fullWidth = initCol == 0 && endCol == LCD_COLS - 1;
    const uint32 width = (uint32)(endCol - initCol);  // bytes, less one
    int16 y;

    switch (sense) {
        case LEFT:
            for (y = (int16)initRow; y <= (int16)endRow; y++) {
                zDMA_transfer(lcd_buffer + y * LCD_COLS + initCol + 1, lcd_buffer + y * LCD_COLS + initCol, width,
                              SRC_INCR | DES_INCR);
            }
            break;
        case RIGHT:
            for (y = (int16)initRow; y <= (int16)endRow; y++) {
                zDMA_transfer(lcd_buffer + y * LCD_COLS + endCol - 1, lcd_buffer + y * LCD_COLS + endCol, width,
                              SRC_DEC | DES_DEC);
            }
            break;
        case UP:
            if (fullWidth) {
                // Full-width rows are contiguous: one transfer moves them all.
                zDMA_transfer(lcd_buffer + (initRow + 1) * LCD_COLS, lcd_buffer + initRow * LCD_COLS,
                              (uint32)(endRow - initRow) * LCD_COLS, SRC_INCR | DES_INCR);
            } else {
                for (y = (int16)initRow; y < (int16)endRow; y++) {
                    zDMA_transfer(lcd_buffer + (y + 1) * LCD_COLS + initCol, lcd_buffer + y * LCD_COLS + initCol,
                                  width + 1, SRC_INCR | DES_INCR);
                }
            }
            break;
        case DOWN:
            if (fullWidth) {
                // One descending transfer, from the last byte of row
                // endRow - 1 back to the first byte of row initRow.
                zDMA_transfer(lcd_buffer + endRow * LCD_COLS - 1, lcd_buffer + (endRow + 1) * LCD_COLS - 1,
                              (uint32)(endRow - initRow) * LCD_COLS, SRC_DEC | DES_DEC);
            } else {
                // Bottom row first, so that each row is read before the row
                // above it is copied over it.
                for (y = (int16)endRow; y > (int16)initRow; y--) {
                    zDMA_transfer(lcd_buffer + (y - 1) * LCD_COLS + initCol, lcd_buffer + y * LCD_COLS + initCol,
                                  width + 1, SRC_INCR | DES_INCR);
                }
            }
            break;
        default: break;
    }
}
