// UART0 as a polled text console: 8 data bits, no parity, 1 stop bit, about
// 115,200 bit/s at MCLK 64 MHz, both FIFOs on. Lines end with a line feed;
// no carriage return is added or removed.
#ifndef UART_H
#define UART_H

#include "common_types.h"

void uart0_init();
void uart0_putchar(char ch);
char uart0_getchar();
void uart0_puts(const char* s);
// Reads one line into s, whose size in bytes (NUL included) is `size`: up
// to size - 1 characters are kept, then the NUL. The line feed ends the line
// and is not stored; the characters of a longer line beyond size - 1 are
// read and dropped up to its line feed, so that the next read starts on the
// next line. With size 0 the line is read and nothing is stored.
void uart0_gets(char* s, uint32 size);
void uart0_putint(int32 i);
void uart0_puthex(uint32 i);
// A line read into a static buffer, converted: of a longer line only the
// first 10 (decimal) or 8 (hexadecimal) characters count.
int32 uart0_getint();
uint32 uart0_gethex();

#endif  // UART_H
