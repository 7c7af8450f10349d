// The Embest S3CEV40 board around the S3C44B0X: its RAM, crystal, mode stacks,
// the RAM vector table its boot code jumps through, the devices in external
// memory space, the interrupt sources named after the devices wired to them,
// and the debounce delays of its input devices.
#ifndef S3CEV40_H
#define S3CEV40_H

#include "common_types.h"
#include "s3c44b0x.h"

// SDRAM, 8 MB. The program is loaded at 0x0c100000.
inline constexpr uint32 RAM_START_ADDRESS = 0x0c000000;
inline constexpr uint32 RAM_END_ADDRESS = 0x0c7fffff;

// Crystal frequency (Hz), the PLL's input.
inline constexpr uint32 CLKIN = 8000000;

// Stack tops, one per processor mode; each stack grows down from its top.
inline constexpr uint32 USRSTACK = 0x0c7ff000;
inline constexpr uint32 SVCSTACK = 0x0c7ff100;
inline constexpr uint32 UNDSTACK = 0x0c7ff200;
inline constexpr uint32 ABTSTACK = 0x0c7ff300;
inline constexpr uint32 IRQSTACK = 0x0c7ff400;
inline constexpr uint32 FIQSTACK = 0x0c7ff500;

// RAM vector table: each slot holds the address of the handler of one
// exception or interrupt source; the boot code branches through it. The slot
// of interrupt source n lies at 0x0c7fff20 + 4 * n.
#define pISR_RESET REG32(0x0c7fff00)
#define pISR_UNDEF REG32(0x0c7fff04)
#define pISR_SWI REG32(0x0c7fff08)
#define pISR_PABORT REG32(0x0c7fff0c)
#define pISR_DABORT REG32(0x0c7fff10)
#define pISR_IRQ REG32(0x0c7fff18)
#define pISR_FIQ REG32(0x0c7fff1c)
#define pISR_ADC REG32(0x0c7fff20)
#define pISR_RTC REG32(0x0c7fff24)
#define pISR_UTXD1 REG32(0x0c7fff28)
#define pISR_UTXD0 REG32(0x0c7fff2c)
#define pISR_SIO REG32(0x0c7fff30)
#define pISR_IIC REG32(0x0c7fff34)
#define pISR_URXD1 REG32(0x0c7fff38)
#define pISR_URXD0 REG32(0x0c7fff3c)
#define pISR_TIMER5 REG32(0x0c7fff40)
#define pISR_TIMER4 REG32(0x0c7fff44)
#define pISR_TIMER3 REG32(0x0c7fff48)
#define pISR_TIMER2 REG32(0x0c7fff4c)
#define pISR_TIMER1 REG32(0x0c7fff50)
#define pISR_TIMER0 REG32(0x0c7fff54)
#define pISR_UERR01 REG32(0x0c7fff58)
#define pISR_WDT REG32(0x0c7fff5c)
#define pISR_BDMA1 REG32(0x0c7fff60)
#define pISR_BDMA0 REG32(0x0c7fff64)
#define pISR_ZDMA1 REG32(0x0c7fff68)
#define pISR_ZDMA0 REG32(0x0c7fff6c)
#define pISR_TICK REG32(0x0c7fff70)
#define pISR_PB REG32(0x0c7fff74)
#define pISR_ETHERNET REG32(0x0c7fff78)
#define pISR_TS REG32(0x0c7fff7c)
#define pISR_KEYPAD REG32(0x0c7fff80)
#define pISR_USB REG32(0x0c7fff84)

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
