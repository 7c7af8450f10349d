// The L3 bus of the UDA1341TS codec, driven by software on three port pins:
// L3MODE on PB4, L3CLOCK on PB5 and L3DATA on PA9.
#ifndef L3_H
#define L3_H

#include "common_types.h"

// Kinds of byte: an address byte is sent with L3MODE low, a data byte with
// L3MODE high.
inline constexpr uint8 L3_ADDR_MODE = 0;
inline constexpr uint8 L3_DATA_MODE = 1;

// L3MODE and L3CLOCK to their idle level (high).
void L3_init();
// Sends byte, least significant bit first, as an address or a data byte.
// Both LEDs light while it is sent and get their levels back afterwards.
void L3_putByte(uint8 byte, uint8 mode);

#endif  // L3_H
