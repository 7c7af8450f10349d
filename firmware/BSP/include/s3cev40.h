// The Embest S3CEV40 board around the S3C44B0X: its RAM, crystal, mode stacks,
// the RAM vector table its boot code jumps through, the devices in external
// memory space, the interrupt sources named after the devices wired to them,
// and the debounce delays of its input devices.
#ifndef S3CEV40_H
#define S3CEV40_H

#include "album_map.h"
#include "common_types.h"
#include "s3c44b0x.h"

// SDRAM, 8 MB, from 0x0c000000 to its last byte at 0x0c7fffff. The program is
// loaded at 0x0c100000 (the memory map, album_map.h).
inline constexpr uint32 RAM_START_ADDRESS = MAP_RAM_START;
inline constexpr uint32 RAM_END_ADDRESS = MAP_RAM_END - 1;

// Crystal frequency (Hz), the PLL's input.
inline constexpr uint32 CLKIN = 8000000;

// Stack tops, one per processor mode; each stack grows down from its top.
inline constexpr uint32 USRSTACK = MAP_USR_STACK;
inline constexpr uint32 SVCSTACK = MAP_SVC_STACK;
inline constexpr uint32 UNDSTACK = MAP_UND_STACK;
inline constexpr uint32 ABTSTACK = MAP_ABT_STACK;
inline constexpr uint32 IRQSTACK = MAP_IRQ_STACK;
inline constexpr uint32 FIQSTACK = MAP_FIQ_STACK;

// RAM vector table: each slot holds the address of the handler of one
// exception or interrupt source; the boot code branches through it. The slot
// of interrupt source n lies at 0x0c7fff20 + 4 * n.
#define pISR_RESET REG32(MAP_VECTOR_SLOT(0x00))
#define pISR_UNDEF REG32(MAP_VECTOR_SLOT(0x04))
#define pISR_SWI REG32(MAP_VECTOR_SLOT(0x08))
#define pISR_PABORT REG32(MAP_VECTOR_SLOT(0x0c))
#define pISR_DABORT REG32(MAP_VECTOR_SLOT(0x10))
#define pISR_IRQ REG32(MAP_VECTOR_SLOT(0x18))
#define pISR_FIQ REG32(MAP_VECTOR_SLOT(0x1c))
#define pISR_ADC REG32(MAP_SOURCE_SLOT(0))
#define pISR_RTC REG32(MAP_SOURCE_SLOT(1))
#define pISR_UTXD1 REG32(MAP_SOURCE_SLOT(2))
#define pISR_UTXD0 REG32(MAP_SOURCE_SLOT(3))
#define pISR_SIO REG32(MAP_SOURCE_SLOT(4))
#define pISR_IIC REG32(MAP_SOURCE_SLOT(5))
#define pISR_URXD1 REG32(MAP_SOURCE_SLOT(6))
#define pISR_URXD0 REG32(MAP_SOURCE_SLOT(7))
#define pISR_TIMER5 REG32(MAP_SOURCE_SLOT(8))
#define pISR_TIMER4 REG32(MAP_SOURCE_SLOT(9))
#define pISR_TIMER3 REG32(MAP_SOURCE_SLOT(10))
#define pISR_TIMER2 REG32(MAP_SOURCE_SLOT(11))
#define pISR_TIMER1 REG32(MAP_SOURCE_SLOT(12))
#define pISR_TIMER0 REG32(MAP_SOURCE_SLOT(13))
#define pISR_UERR01 REG32(MAP_SOURCE_SLOT(14))
#define pISR_WDT REG32(MAP_SOURCE_SLOT(15))
#define pISR_BDMA1 REG32(MAP_SOURCE_SLOT(16))
#define pISR_BDMA0 REG32(MAP_SOURCE_SLOT(17))
#define pISR_ZDMA1 REG32(MAP_SOURCE_SLOT(18))
#define pISR_ZDMA0 REG32(MAP_SOURCE_SLOT(19))
#define pISR_TICK REG32(MAP_SOURCE_SLOT(20))
#define pISR_PB REG32(MAP_SOURCE_SLOT(21))
#define pISR_ETHERNET REG32(MAP_SOURCE_SLOT(22))
#define pISR_TS REG32(MAP_SOURCE_SLOT(23))
#define pISR_KEYPAD REG32(MAP_SOURCE_SLOT(24))
#define pISR_USB REG32(MAP_SOURCE_SLOT(25))

// Seven-segment latch: byte writes, a segment lights when its bit is 0.
#define SEGS REG8(0x02140000)

// Keypad: a byte read at KEYPAD_ADDR + row-select offset returns one row.
#define KEYPAD_ADDR ((volatile uint8*)0x06000000)

// Interrupt sources named after the devices on the external interrupts.
inline constexpr uint32 BIT_PB = BIT_EINT4567;  // push buttons on EINT6, EINT7
inline constexpr uint32 BIT_ETHERNET = BIT_EINT3;
inline constexpr uint32 BIT_TS = BIT_EINT2;
inline constexpr uint32 BIT_KEYPAD = BIT_EINT1;
inline constexpr uint32 BIT_USB = BIT_EINT0;

// EXTINTPND bits of the push buttons.
inline constexpr uint32 BIT_LEFTPB = BIT_EINT6;
inline constexpr uint32 BIT_RIGHTPB = BIT_EINT7;

// Debounce delays of the input devices (ms): after the press, before the
// scan, and after the release.
inline constexpr uint16 PB_KEYDOWN_DELAY = 30;
inline constexpr uint16 PB_KEYUP_DELAY = 100;
inline constexpr uint16 KEYPAD_KEYDOWN_DELAY = 30;
inline constexpr uint16 KEYPAD_KEYUP_DELAY = 100;
inline constexpr uint16 TS_DOWN_DELAY = 30;
inline constexpr uint16 TS_UP_DELAY = 100;

#endif  // S3CEV40_H
