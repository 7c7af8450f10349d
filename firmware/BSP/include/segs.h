// Seven-segment display: one hexadecimal digit, or blank.
#ifndef SEGS_H
#define SEGS_H

#include "common_types.h"

// Status of a blank display, and the latch pattern that blanks it.
inline constexpr uint8 SEGS_OFF = 0xff;

void segs_init();
void segs_off();
void segs_putchar(uint8 n);
uint8 segs_status();

#endif  // SEGS_H
