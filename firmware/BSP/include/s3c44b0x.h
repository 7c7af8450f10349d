// Register map of the Samsung S3C44B0X: every special register at its
// address, as an lvalue of a volatile access of the register's width, and the
// interrupt controller's source bits. Registers are 32 bits wide unless noted;
// a byte register sits at the low (little-endian) byte of its word address.
#ifndef S3C44B0X_H
#define S3C44B0X_H

#include "common_types.h"

// Volatile accessors: every register below is one of these at a fixed address.
#define REG8(addr) (*(volatile uint8*)(addr))
#define REG32(addr) (*(volatile uint32*)(addr))

// CPU wrapper: cache and write buffer configuration.
#define SYSCFG REG32(0x01c00000)
#define NCACHBE0 REG32(0x01c00004)
#define NCACHBE1 REG32(0x01c00008)

// System bus priorities.
#define SBUSCON REG32(0x01c40000)

// UART0.
#define ULCON0 REG32(0x01d00000)
#define UCON0 REG32(0x01d00004)
#define UFCON0 REG32(0x01d00008)
#define UMCON0 REG32(0x01d0000c)
#define UTRSTAT0 REG32(0x01d00010)
#define UERSTAT0 REG32(0x01d00014)
#define UFSTAT0 REG32(0x01d00018)  // 3:0 rx count, 7:4 tx count, 8 rx full, 9 tx full
#define UMSTAT0 REG32(0x01d0001c)
#define UTXH0 REG8(0x01d00020)
#define URXH0 REG8(0x01d00024)
#define UBRDIV0 REG32(0x01d00028)

// UART1.
#define ULCON1 REG32(0x01d04000)
#define UCON1 REG32(0x01d04004)
#define UFCON1 REG32(0x01d04008)
#define UMCON1 REG32(0x01d0400c)
#define UTRSTAT1 REG32(0x01d04010)
#define UERSTAT1 REG32(0x01d04014)
#define UFSTAT1 REG32(0x01d04018)
#define UMSTAT1 REG32(0x01d0401c)
#define UTXH1 REG8(0x01d04020)
#define URXH1 REG8(0x01d04024)
#define UBRDIV1 REG32(0x01d04028)

// IIS. The FIFO entry is 16 bits wide; the CPU accesses it with word
// transfers whose low half is the sample, BDMA with half-word transfers.
#define IISCON REG32(0x01d18000)
#define IISMOD REG32(0x01d18004)
#define IISPSR REG32(0x01d18008)
#define IISFCON REG32(0x01d1800c)  // 3:0 rx count, 7:4 tx count
#define IISFIF REG32(0x01d18010)

// I/O ports and external interrupts.
#define PCONA REG32(0x01d20000)
#define PDATA REG32(0x01d20004)
#define PCONB REG32(0x01d20008)
#define PDATB REG32(0x01d2000c)
#define PCONC REG32(0x01d20010)
#define PDATC REG32(0x01d20014)
#define PUPC REG32(0x01d20018)
#define PCOND REG32(0x01d2001c)
#define PDATD REG32(0x01d20020)
#define PUPD REG32(0x01d20024)
#define PCONE REG32(0x01d20028)
#define PDATE REG32(0x01d2002c)
#define PUPE REG32(0x01d20030)
#define PCONF REG32(0x01d20034)
#define PDATF REG32(0x01d20038)
#define PUPF REG32(0x01d2003c)
#define PCONG REG32(0x01d20040)
#define PDATG REG32(0x01d20044)
#define PUPG REG32(0x01d20048)
#define SPUCR REG32(0x01d2004c)
#define EXTINT REG32(0x01d20050)
#define EXTINTPND REG32(0x01d20054)  // 3:0 EINT4..EINT7, cleared by writing 1s

// Watchdog timer.
#define WTCON REG32(0x01d30000)  // bit 5 timer enable, bit 0 reset enable
#define WTDAT REG32(0x01d30004)
#define WTCNT REG32(0x01d30008)

// A/D converter.
#define ADCCON REG32(0x01d40000)
#define ADCPSR REG32(0x01d40004)
#define ADCDAT REG32(0x01d40008)  // 9:0 result

// PWM timers 0 to 5.
#define TCFG0 REG32(0x01d50000)
#define TCFG1 REG32(0x01d50004)
#define TCON REG32(0x01d50008)
#define TCNTB0 REG32(0x01d5000c)
#define TCMPB0 REG32(0x01d50010)
#define TCNTO0 REG32(0x01d50014)
#define TCNTB1 REG32(0x01d50018)
#define TCMPB1 REG32(0x01d5001c)
#define TCNTO1 REG32(0x01d50020)
#define TCNTB2 REG32(0x01d50024)
#define TCMPB2 REG32(0x01d50028)
#define TCNTO2 REG32(0x01d5002c)
#define TCNTB3 REG32(0x01d50030)
#define TCMPB3 REG32(0x01d50034)
#define TCNTO3 REG32(0x01d50038)
#define TCNTB4 REG32(0x01d5003c)
#define TCMPB4 REG32(0x01d50040)
#define TCNTO4 REG32(0x01d50044)
#define TCNTB5 REG32(0x01d50048)
#define TCNTO5 REG32(0x01d5004c)

// Clock and power management.
#define PLLCON REG32(0x01d80000)  // 19:12 MDIV, 9:4 PDIV, 1:0 SDIV
#define CLKCON REG32(0x01d80004)  // bit 2 IDLE
#define CLKSLOW REG32(0x01d80008)
#define LOCKTIME REG32(0x01d8000c)

// Interrupt controller.
#define INTCON REG32(0x01e00000)  // bit 2 V (0 vectored), bit 1 I, bit 0 F
#define INTPND REG32(0x01e00004)
#define INTMOD REG32(0x01e00008)
#define INTMSK REG32(0x01e0000c)
#define I_PSLV REG32(0x01e00010)
#define I_PMST REG32(0x01e00014)
#define I_CSLV REG32(0x01e00018)
#define I_CMST REG32(0x01e0001c)
#define I_ISPR REG32(0x01e00020)
#define I_ISPC REG32(0x01e00024)
#define F_ISPR REG32(0x01e00038)
#define F_ISPC REG32(0x01e0003c)

// Zero-wait DMA channel 0.
#define ZDCON0 REG32(0x01e80000)
#define ZDISRC0 REG32(0x01e80004)
#define ZDIDES0 REG32(0x01e80008)
#define ZDICNT0 REG32(0x01e8000c)
#define ZDCSRC0 REG32(0x01e80010)
#define ZDCDES0 REG32(0x01e80014)
#define ZDCCNT0 REG32(0x01e80018)

// Zero-wait DMA channel 1.
#define ZDCON1 REG32(0x01e80020)
#define ZDISRC1 REG32(0x01e80024)
#define ZDIDES1 REG32(0x01e80028)
#define ZDICNT1 REG32(0x01e8002c)
#define ZDCSRC1 REG32(0x01e80030)
#define ZDCDES1 REG32(0x01e80034)
#define ZDCCNT1 REG32(0x01e80038)

// LCD controller.
#define LCDCON1 REG32(0x01f00000)
#define LCDCON2 REG32(0x01f00004)
#define LCDSADDR1 REG32(0x01f00008)
#define LCDSADDR2 REG32(0x01f0000c)
#define LCDSADDR3 REG32(0x01f00010)
#define REDLUT REG32(0x01f00014)
#define GREENLUT REG32(0x01f00018)
#define BLUELUT REG32(0x01f0001c)
#define DP1_2 REG32(0x01f00020)
#define DP4_7 REG32(0x01f00024)
#define DP3_5 REG32(0x01f00028)
#define DP2_3 REG32(0x01f0002c)
#define DP5_7 REG32(0x01f00030)
#define DP3_4 REG32(0x01f00034)
#define DP4_5 REG32(0x01f00038)
#define DP6_7 REG32(0x01f0003c)
#define LCDCON3 REG32(0x01f00040)
#define DITHMODE REG32(0x01f00044)

// Bridge DMA channel 0.
#define BDCON0 REG32(0x01f80000)
#define BDISRC0 REG32(0x01f80004)
#define BDIDES0 REG32(0x01f80008)
#define BDICNT0 REG32(0x01f8000c)
#define BDCSRC0 REG32(0x01f80010)
#define BDCDES0 REG32(0x01f80014)
#define BDCCNT0 REG32(0x01f80018)

// Bridge DMA channel 1.
#define BDCON1 REG32(0x01f80020)
#define BDISRC1 REG32(0x01f80024)
#define BDIDES1 REG32(0x01f80028)
#define BDICNT1 REG32(0x01f8002c)
#define BDCSRC1 REG32(0x01f80030)
#define BDCDES1 REG32(0x01f80034)
#define BDCCNT1 REG32(0x01f80038)

// Interrupt sources: their bits in INTPND, INTMSK and I_ISPC (a 1 in INTMSK
// masks the source; writing 1s to I_ISPC clears pending requests).
inline constexpr uint32 BIT_ADC = 1u << 0;
inline constexpr uint32 BIT_RTC = 1u << 1;
inline constexpr uint32 BIT_UTXD1 = 1u << 2;
inline constexpr uint32 BIT_UTXD0 = 1u << 3;
inline constexpr uint32 BIT_SIO = 1u << 4;
inline constexpr uint32 BIT_IIC = 1u << 5;
inline constexpr uint32 BIT_URXD1 = 1u << 6;
inline constexpr uint32 BIT_URXD0 = 1u << 7;
inline constexpr uint32 BIT_TIMER5 = 1u << 8;
inline constexpr uint32 BIT_TIMER4 = 1u << 9;
inline constexpr uint32 BIT_TIMER3 = 1u << 10;
inline constexpr uint32 BIT_TIMER2 = 1u << 11;
inline constexpr uint32 BIT_TIMER1 = 1u << 12;
inline constexpr uint32 BIT_TIMER0 = 1u << 13;
inline constexpr uint32 BIT_UERR01 = 1u << 14;
inline constexpr uint32 BIT_WDT = 1u << 15;
inline constexpr uint32 BIT_BDMA1 = 1u << 16;
inline constexpr uint32 BIT_BDMA0 = 1u << 17;
inline constexpr uint32 BIT_ZDMA1 = 1u << 18;
inline constexpr uint32 BIT_ZDMA0 = 1u << 19;
inline constexpr uint32 BIT_TICK = 1u << 20;
inline constexpr uint32 BIT_EINT4567 = 1u << 21;
inline constexpr uint32 BIT_EINT3 = 1u << 22;
inline constexpr uint32 BIT_EINT2 = 1u << 23;
inline constexpr uint32 BIT_EINT1 = 1u << 24;
inline constexpr uint32 BIT_EINT0 = 1u << 25;
// INTMSK only: masks every source at once.
inline constexpr uint32 BIT_GLOBAL = 1u << 26;

// External interrupts 4 to 7 share BIT_EINT4567; EXTINTPND tells them apart.
inline constexpr uint32 BIT_EINT4 = 1u << 0;
inline constexpr uint32 BIT_EINT5 = 1u << 1;
inline constexpr uint32 BIT_EINT6 = 1u << 2;
inline constexpr uint32 BIT_EINT7 = 1u << 3;

#endif  // S3C44B0X_H
