// Register map of the Samsung S3C44B0X: every special register at its
// address, as an lvalue of a volatile access of the register's width, with
// its fields next to it, and the interrupt controller's source bits.
// Registers are 32 bits wide unless noted; a byte register sits at the low
// (little-endian) byte of its word address.
//
// Fields carry the manual's names: a one-bit field is its bit, (1 << n); a
// wider field is a _SHIFT and a _MASK (the mask in place) with its bit range
// in a comment, and named codes of its values where the drivers use them.
// Fields repeated per pin, interrupt or timer are consteval functions of its
// number, so that they cost no call even though the firmware is built
// without inlining.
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
// SYSCFG fields.
inline constexpr uint32 SYSCFG_SE = 1u << 0;  // stall enable
inline constexpr uint32 SYSCFG_CM_SHIFT = 1;  // 2:1 cache mode
inline constexpr uint32 SYSCFG_CM_MASK = 0x3u << 1;
inline constexpr uint32 SYSCFG_CM_SRAM = 0x0;  // cache off, 8 KB of on-chip SRAM
inline constexpr uint32 SYSCFG_WE = 1u << 3;   // write buffer enable

// System bus priorities.
#define SBUSCON REG32(0x01c40000)
// SBUSCON fields: FIX selects fixed priorities, in the order of the four
// two-bit fields (0 highest): LCD DMA, ZDMA, BDMA, external bus requests.
inline constexpr uint32 SBUSCON_FIX = 1u << 31;
inline constexpr uint32 SBUSCON_S_LCD_DMA_SHIFT = 6;  // 7:6
inline constexpr uint32 SBUSCON_S_ZDMA_SHIFT = 4;     // 5:4
inline constexpr uint32 SBUSCON_S_BDMA_SHIFT = 2;     // 3:2
inline constexpr uint32 SBUSCON_S_NBREQ_SHIFT = 0;    // 1:0

// UART0.
#define ULCON0 REG32(0x01d00000)
#define UCON0 REG32(0x01d00004)
#define UFCON0 REG32(0x01d00008)
#define UMCON0 REG32(0x01d0000c)
#define UTRSTAT0 REG32(0x01d00010)
#define UERSTAT0 REG32(0x01d00014)
#define UFSTAT0 REG32(0x01d00018)
#define UMSTAT0 REG32(0x01d0001c)
#define UTXH0 REG8(0x01d00020)
#define URXH0 REG8(0x01d00024)
#define UBRDIV0 REG32(0x01d00028)

// UART fields (both channels).
// ULCON: line control.
inline constexpr uint32 ULCON_WL_SHIFT = 0;  // 1:0 word length
inline constexpr uint32 ULCON_WL_MASK = 0x3u << 0;
inline constexpr uint32 ULCON_WL_5 = 0x0;
inline constexpr uint32 ULCON_WL_6 = 0x1;
inline constexpr uint32 ULCON_WL_7 = 0x2;
inline constexpr uint32 ULCON_WL_8 = 0x3;
inline constexpr uint32 ULCON_STOP_2 = 1u << 2;  // two stop bits (0: one)
inline constexpr uint32 ULCON_PMD_SHIFT = 3;     // 5:3 parity mode
inline constexpr uint32 ULCON_PMD_MASK = 0x7u << 3;
inline constexpr uint32 ULCON_PMD_NONE = 0x0;
inline constexpr uint32 ULCON_PMD_ODD = 0x4;
inline constexpr uint32 ULCON_PMD_EVEN = 0x5;
inline constexpr uint32 ULCON_IR = 1u << 6;  // infra-red mode (0: normal)
// UCON: control.
inline constexpr uint32 UCON_RXM_SHIFT = 0;  // 1:0 receive mode
inline constexpr uint32 UCON_RXM_MASK = 0x3u << 0;
inline constexpr uint32 UCON_TXM_SHIFT = 2;  // 3:2 transmit mode
inline constexpr uint32 UCON_TXM_MASK = 0x3u << 2;
inline constexpr uint32 UCON_MODE_OFF = 0x0;
inline constexpr uint32 UCON_MODE_INT_POLL = 0x1;  // interrupt request or polling
inline constexpr uint32 UCON_MODE_BDMA0 = 0x2;
inline constexpr uint32 UCON_MODE_BDMA1 = 0x3;
inline constexpr uint32 UCON_SBR = 1u << 4;    // send break
inline constexpr uint32 UCON_LPB = 1u << 5;    // loopback
inline constexpr uint32 UCON_RXEIE = 1u << 6;  // receive error status interrupt
inline constexpr uint32 UCON_RXTO = 1u << 7;   // receive time-out
// UFCON: FIFO control.
inline constexpr uint32 UFCON_FIFO_EN = 1u << 0;
inline constexpr uint32 UFCON_RX_RESET = 1u << 1;
inline constexpr uint32 UFCON_TX_RESET = 1u << 2;
// UMCON: modem control.
inline constexpr uint32 UMCON_RTS = 1u << 0;
inline constexpr uint32 UMCON_AFC = 1u << 4;  // automatic flow control
// UTRSTAT: status.
inline constexpr uint32 UTRSTAT_RX_READY = 1u << 0;
inline constexpr uint32 UTRSTAT_TX_BUF_EMPTY = 1u << 1;
inline constexpr uint32 UTRSTAT_TX_EMPTY = 1u << 2;
// UFSTAT: FIFO status; a full receive FIFO counts 0 with RX_FULL set.
inline constexpr uint32 UFSTAT_RX_COUNT_SHIFT = 0;  // 3:0
inline constexpr uint32 UFSTAT_RX_COUNT_MASK = 0xfu << 0;
inline constexpr uint32 UFSTAT_TX_COUNT_SHIFT = 4;  // 7:4
inline constexpr uint32 UFSTAT_TX_COUNT_MASK = 0xfu << 4;
inline constexpr uint32 UFSTAT_RX_FULL = 1u << 8;
inline constexpr uint32 UFSTAT_TX_FULL = 1u << 9;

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
// transfers whose low half is the sample, BDMA with half-word transfers
// (the FIFO's address, IISFIF_ADDR, is a DMA channel's I/O end).
#define IISCON REG32(0x01d18000)
#define IISMOD REG32(0x01d18004)
#define IISPSR REG32(0x01d18008)
#define IISFCON REG32(0x01d1800c)
inline constexpr uint32 IISFIF_ADDR = 0x01d18010;
#define IISFIF REG32(IISFIF_ADDR)

// IISCON fields.
inline constexpr uint32 IISCON_EN = 1u << 0;        // interface enable
inline constexpr uint32 IISCON_PSR_EN = 1u << 1;    // prescaler enable
inline constexpr uint32 IISCON_RX_IDLE = 1u << 2;   // receive channel idle
inline constexpr uint32 IISCON_TX_IDLE = 1u << 3;   // transmit channel idle
inline constexpr uint32 IISCON_RX_DMA = 1u << 4;    // receive DMA request enable
inline constexpr uint32 IISCON_TX_DMA = 1u << 5;    // transmit DMA request enable
inline constexpr uint32 IISCON_RX_READY = 1u << 6;  // receive FIFO ready (read only)
inline constexpr uint32 IISCON_TX_READY = 1u << 7;  // transmit FIFO ready (read only)
// IISMOD fields.
inline constexpr uint32 IISMOD_SCLK_SHIFT = 0;  // 1:0 serial bit clock
inline constexpr uint32 IISMOD_SCLK_MASK = 0x3u << 0;
inline constexpr uint32 IISMOD_SCLK_16FS = 0x0;
inline constexpr uint32 IISMOD_SCLK_32FS = 0x1;
inline constexpr uint32 IISMOD_MCLK_384FS = 1u << 2;  // codec clock (0: 256 fs)
inline constexpr uint32 IISMOD_16BIT = 1u << 3;       // bits per channel (0: 8)
inline constexpr uint32 IISMOD_MSB = 1u << 4;         // MSB-justified format (0: IIS)
inline constexpr uint32 IISMOD_LR_HIGH = 1u << 5;     // left channel while LRCK is high
inline constexpr uint32 IISMOD_MODE_SHIFT = 6;        // 7:6 transmit/receive mode
inline constexpr uint32 IISMOD_MODE_MASK = 0x3u << 6;
inline constexpr uint32 IISMOD_MODE_RX = 0x1;
inline constexpr uint32 IISMOD_MODE_TX = 0x2;
inline constexpr uint32 IISMOD_MODE_RXTX = 0x3;
inline constexpr uint32 IISMOD_SLAVE = 1u << 8;  // slave mode (0: master)
// IISPSR fields: each prescaler divides MCLK by its value + 1.
inline constexpr uint32 IISPSR_A_SHIFT = 4;  // 7:4 prescaler A
inline constexpr uint32 IISPSR_A_MASK = 0xfu << 4;
inline constexpr uint32 IISPSR_B_SHIFT = 0;  // 3:0 prescaler B
inline constexpr uint32 IISPSR_B_MASK = 0xfu << 0;
// IISFCON fields; the FIFOs hold 8 half-words.
inline constexpr uint32 IISFCON_RX_COUNT_SHIFT = 0;  // 3:0
inline constexpr uint32 IISFCON_RX_COUNT_MASK = 0xfu << 0;
inline constexpr uint32 IISFCON_TX_COUNT_SHIFT = 4;  // 7:4
inline constexpr uint32 IISFCON_TX_COUNT_MASK = 0xfu << 4;
inline constexpr uint32 IISFCON_RX_EN = 1u << 8;    // receive FIFO enable
inline constexpr uint32 IISFCON_TX_EN = 1u << 9;    // transmit FIFO enable
inline constexpr uint32 IISFCON_RX_DMA = 1u << 10;  // receive FIFO access by DMA (0: by the CPU)
inline constexpr uint32 IISFCON_TX_DMA = 1u << 11;  // transmit FIFO access by DMA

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
#define EXTINTPND REG32(0x01d20054)  // BIT_EINT4..BIT_EINT7 below, cleared by writing 1s

// Port control fields. Ports A and B: one bit per pin, PCON_A_OUTPUT (0) or
// PCON_A_FUNCTION (1). Ports C to G: two bits per pin, bits 2n + 1:2n for
// pin n, with the codes below (PF5 to PF8 have three-bit fields).
inline constexpr uint32 PCON_A_OUTPUT = 0x0;
inline constexpr uint32 PCON_A_FUNCTION = 0x1;
inline constexpr uint32 PCON_INPUT = 0x0;
inline constexpr uint32 PCON_OUTPUT = 0x1;
inline constexpr uint32 PCON_FUNCTION1 = 0x2;
inline constexpr uint32 PCON_FUNCTION2 = 0x3;
inline constexpr uint32 PCON_PIN_MASK = 0x3;
// Shift of pin n's field in PCONC to PCONG (PCONF: pins 0 to 4 only).
consteval uint32 PCON_SHIFT(uint32 pin) { return 2 * pin; }
// Pull-up registers (PUPC to PUPG): a 1 in bit n switches pin n's pull-up off.
// Data registers: bit n is pin n's level.

// EXTINT: one trigger field per external interrupt, bits 4n + 2:4n for EINTn.
consteval uint32 EXTINT_SHIFT(uint32 eint) { return 4 * eint; }
consteval uint32 EXTINT_MASK(uint32 eint) { return 0x7u << (4 * eint); }
inline constexpr uint32 EXTINT_LOW_LEVEL = 0x0;
inline constexpr uint32 EXTINT_HIGH_LEVEL = 0x1;
inline constexpr uint32 EXTINT_FALLING_EDGE = 0x2;
inline constexpr uint32 EXTINT_RISING_EDGE = 0x4;
inline constexpr uint32 EXTINT_BOTH_EDGES = 0x6;

// Watchdog timer.
#define WTCON REG32(0x01d30000)
#define WTDAT REG32(0x01d30004)
#define WTCNT REG32(0x01d30008)
// WTCON fields.
inline constexpr uint32 WTCON_RST_EN = 1u << 0;  // reset at time-out
inline constexpr uint32 WTCON_INT_EN = 1u << 2;  // interrupt at time-out
inline constexpr uint32 WTCON_CLKSEL_SHIFT = 3;  // 4:3 division factor (16, 32, 64, 128)
inline constexpr uint32 WTCON_CLKSEL_MASK = 0x3u << 3;
inline constexpr uint32 WTCON_EN = 1u << 5;         // timer enable
inline constexpr uint32 WTCON_PRESCALER_SHIFT = 8;  // 15:8
inline constexpr uint32 WTCON_PRESCALER_MASK = 0xffu << 8;

// A/D converter.
#define ADCCON REG32(0x01d40000)
#define ADCPSR REG32(0x01d40004)
#define ADCDAT REG32(0x01d40008)
// ADCCON fields.
inline constexpr uint32 ADCCON_ENABLE_START = 1u << 0;  // starts a conversion; clears itself once it starts
inline constexpr uint32 ADCCON_READ_START = 1u << 1;    // a read of ADCDAT starts the next conversion
inline constexpr uint32 ADCCON_SEL_MUX_SHIFT = 2;       // 4:2 input select, AIN0 to AIN7
inline constexpr uint32 ADCCON_SEL_MUX_MASK = 0x7u << 2;
inline constexpr uint32 ADCCON_SLEEP = 1u << 5;
inline constexpr uint32 ADCCON_FLAG = 1u << 6;  // end of conversion (read only)
// ADCPSR: 7:0 the prescaler; the conversion time grows with it.
inline constexpr uint32 ADCPSR_PRESCALER_MASK = 0xffu << 0;
// ADCDAT: 9:0 the result.
inline constexpr uint32 ADCDAT_MASK = 0x3ffu << 0;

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

// TCFG0: the three prescalers; a timer counts at MCLK / (prescaler + 1) /
// divider.
inline constexpr uint32 TCFG0_PRESCALER0_SHIFT = 0;  // 7:0 timers 0 and 1
inline constexpr uint32 TCFG0_PRESCALER0_MASK = 0xffu << 0;
inline constexpr uint32 TCFG0_PRESCALER1_SHIFT = 8;  // 15:8 timers 2 and 3
inline constexpr uint32 TCFG0_PRESCALER1_MASK = 0xffu << 8;
inline constexpr uint32 TCFG0_PRESCALER2_SHIFT = 16;  // 23:16 timers 4 and 5
inline constexpr uint32 TCFG0_PRESCALER2_MASK = 0xffu << 16;
inline constexpr uint32 TCFG0_DEAD_ZONE_SHIFT = 24;  // 31:24 dead zone length
inline constexpr uint32 TCFG0_DEAD_ZONE_MASK = 0xffu << 24;
// TCFG1: the divider (MUX) of timer n in bits 4n + 3:4n.
consteval uint32 TCFG1_MUX_SHIFT(uint32 timer) { return 4 * timer; }
consteval uint32 TCFG1_MUX_MASK(uint32 timer) { return 0xfu << (4 * timer); }
inline constexpr uint32 TCFG1_MUX_DIV2 = 0x0;
inline constexpr uint32 TCFG1_MUX_DIV4 = 0x1;
inline constexpr uint32 TCFG1_MUX_DIV8 = 0x2;
inline constexpr uint32 TCFG1_MUX_DIV16 = 0x3;
inline constexpr uint32 TCFG1_MUX_DIV32 = 0x4;
// TCON: a group of bits per timer, at TCON_SHIFT(n): timer 0 in 3:0 (and
// its dead zone in 4), timer 1 in 11:8, 2 in 15:12, 3 in 19:16, 4 in 23:20,
// 5 in 26:24 (no inverter, its auto-reload at +2).
consteval uint32 TCON_SHIFT(uint32 timer) { return timer == 0 ? 0 : 4 * timer + 4; }
consteval uint32 TCON_MASK(uint32 timer) { return (timer == 5 ? 0x7u : 0xfu) << TCON_SHIFT(timer); }
inline constexpr uint32 TCON_START = 1u << 0;
inline constexpr uint32 TCON_MANUAL_UPDATE = 1u << 1;
inline constexpr uint32 TCON_INVERTER = 1u << 2;
inline constexpr uint32 TCON_AUTO_RELOAD = 1u << 3;
inline constexpr uint32 TCON_T5_AUTO_RELOAD = 1u << 2;
inline constexpr uint32 TCON_DEAD_ZONE = 1u << 4;
// The counters are 16 bits wide.
inline constexpr uint32 TCNT_MASK = 0xffff;

// Clock and power management.
#define PLLCON REG32(0x01d80000)
#define CLKCON REG32(0x01d80004)
#define CLKSLOW REG32(0x01d80008)
#define LOCKTIME REG32(0x01d8000c)
// PLLCON: MCLK = (MDIV + 8) x Fin / ((PDIV + 2) x 2^SDIV).
inline constexpr uint32 PLLCON_MDIV_SHIFT = 12;  // 19:12
inline constexpr uint32 PLLCON_MDIV_MASK = 0xffu << 12;
inline constexpr uint32 PLLCON_PDIV_SHIFT = 4;  // 9:4
inline constexpr uint32 PLLCON_PDIV_MASK = 0x3fu << 4;
inline constexpr uint32 PLLCON_SDIV_SHIFT = 0;  // 1:0
inline constexpr uint32 PLLCON_SDIV_MASK = 0x3u << 0;
// CLKCON: the clock of each block (1 = on), and the power modes.
inline constexpr uint32 CLKCON_STOP = 1u << 0;
inline constexpr uint32 CLKCON_SL_IDLE = 1u << 1;
inline constexpr uint32 CLKCON_IDLE = 1u << 2;  // stops the core until an interrupt
inline constexpr uint32 CLKCON_PWMTIMER = 1u << 3;
inline constexpr uint32 CLKCON_ZDMA = 1u << 4;
inline constexpr uint32 CLKCON_SIO = 1u << 5;
inline constexpr uint32 CLKCON_LCDC = 1u << 6;
inline constexpr uint32 CLKCON_BDMA = 1u << 7;
inline constexpr uint32 CLKCON_UART0 = 1u << 8;
inline constexpr uint32 CLKCON_UART1 = 1u << 9;
inline constexpr uint32 CLKCON_GPIO = 1u << 10;
inline constexpr uint32 CLKCON_RTC = 1u << 11;
inline constexpr uint32 CLKCON_ADC = 1u << 12;
inline constexpr uint32 CLKCON_IIC = 1u << 13;
inline constexpr uint32 CLKCON_IIS = 1u << 14;
inline constexpr uint32 CLKCON_ALL_BLOCKS = 0xfffu << 3;  // 14:3
// CLKSLOW: slow mode runs MCLK at Fin / (2 x SLOW_VAL) (Fin with 0).
inline constexpr uint32 CLKSLOW_SLOW_VAL_SHIFT = 0;  // 3:0
inline constexpr uint32 CLKSLOW_SLOW_VAL_MASK = 0xfu << 0;
inline constexpr uint32 CLKSLOW_SLOW_BIT = 1u << 4;  // slow mode on
inline constexpr uint32 CLKSLOW_PLL_OFF = 1u << 5;
// LOCKTIME: 11:0 the PLL's lock time, in cycles of Fin.
inline constexpr uint32 LOCKTIME_LTIME_MASK = 0xfffu << 0;

// Interrupt controller.
#define INTCON REG32(0x01e00000)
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
// INTCON fields: a 1 turns the mode or line off.
inline constexpr uint32 INTCON_F = 1u << 0;  // FIQ line off
inline constexpr uint32 INTCON_I = 1u << 1;  // IRQ line off
inline constexpr uint32 INTCON_V = 1u << 2;  // non-vectored IRQ mode (0: vectored)
// Reset values of the priority registers.
inline constexpr uint32 I_PSLV_RESET = 0x1b1b1b1b;
inline constexpr uint32 I_PMST_RESET = 0x1f1b;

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

// ZDMA and BDMA fields (both controllers share the layout).
// ZDCONn / BDCONn.
inline constexpr uint32 DCON_CMD_SHIFT = 0;  // 1:0 command
inline constexpr uint32 DCON_CMD_MASK = 0x3u << 0;
inline constexpr uint32 DCON_CMD_START = 0x1;
inline constexpr uint32 DCON_CMD_PAUSE = 0x2;
inline constexpr uint32 DCON_CMD_CANCEL = 0x3;
inline constexpr uint32 DCON_STE_SHIFT = 4;  // 5:4 status (read only)
inline constexpr uint32 DCON_STE_MASK = 0x3u << 4;
// ZDISRCn / BDISRCn: DST the unit's data size, DAL the address step.
inline constexpr uint32 DISRC_DST_SHIFT = 30;  // 31:30
inline constexpr uint32 DISRC_DST_MASK = 0x3u << 30;
inline constexpr uint32 DST_BYTE = 0x0;
inline constexpr uint32 DST_HALF_WORD = 0x1;
inline constexpr uint32 DST_WORD = 0x2;
inline constexpr uint32 DAL_SHIFT = 28;  // 29:28, in the source and destination registers
inline constexpr uint32 DAL_MASK = 0x3u << 28;
inline constexpr uint32 DAL_INCREMENT = 0x1;
inline constexpr uint32 DAL_DECREMENT = 0x2;
inline constexpr uint32 DAL_FIXED = 0x3;
inline constexpr uint32 DADDR_MASK = 0x0fffffffu;  // 27:0 the address
// ZDIDESn: 31:30 OPT, the option bits (10 for a memory-to-memory copy);
// BDIDESn: 31:30 TDM, the transfer direction.
inline constexpr uint32 DIDES_OPT_SHIFT = 30;
inline constexpr uint32 DIDES_OPT_MASK = 0x3u << 30;
inline constexpr uint32 ZDIDES_OPT_MEMORY = 0x2;
inline constexpr uint32 BDIDES_TDM_M2IO = 0x1;  // memory to an I/O register
inline constexpr uint32 BDIDES_TDM_IO2M = 0x2;
// ZDICNTn / BDICNTn.
inline constexpr uint32 DICNT_QSC_SHIFT = 30;  // 31:30 request source
inline constexpr uint32 DICNT_QSC_MASK = 0x3u << 30;
inline constexpr uint32 BDICNT_QSC_IIS = 0x1;
inline constexpr uint32 DICNT_QTY_SHIFT = 28;  // 29:28 service type
inline constexpr uint32 DICNT_QTY_MASK = 0x3u << 28;
inline constexpr uint32 DICNT_QTY_WHOLE = 0x2;  // the whole count once started
inline constexpr uint32 DICNT_TMD_SHIFT = 26;   // 27:26 transfer mode
inline constexpr uint32 DICNT_TMD_MASK = 0x3u << 26;
inline constexpr uint32 DICNT_TMD_UNIT = 0x1;  // one unit per bus request
inline constexpr uint32 DICNT_OTF_SHIFT = 24;  // 25:24 on-the-fly mode
inline constexpr uint32 DICNT_OTF_MASK = 0x3u << 24;
inline constexpr uint32 DICNT_INTS_SHIFT = 22;  // 23:22 interrupt mode
inline constexpr uint32 DICNT_INTS_MASK = 0x3u << 22;
inline constexpr uint32 DICNT_INTS_POLLING = 0x0;
inline constexpr uint32 DICNT_INTS_TC = 0x3;  // at terminal count
inline constexpr uint32 DICNT_AUTO_RELOAD = 1u << 21;
inline constexpr uint32 DICNT_EN = 1u << 20;
inline constexpr uint32 DICNT_ICNT_MASK = 0xfffffu << 0;  // 19:0 the byte count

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

// LCDCON1 fields.
inline constexpr uint32 LCDCON1_ENVID = 1u << 0;  // video output enable
inline constexpr uint32 LCDCON1_INVCLK = 1u << 1;
inline constexpr uint32 LCDCON1_INVLINE = 1u << 2;
inline constexpr uint32 LCDCON1_INVFRAME = 1u << 3;
inline constexpr uint32 LCDCON1_INVVD = 1u << 4;
inline constexpr uint32 LCDCON1_DISMODE_SHIFT = 5;  // 6:5 display mode
inline constexpr uint32 LCDCON1_DISMODE_MASK = 0x3u << 5;
inline constexpr uint32 LCDCON1_DISMODE_4BIT_SINGLE = 0x1;
inline constexpr uint32 LCDCON1_WDLY_SHIFT = 8;     // 9:8 line pulse delay
inline constexpr uint32 LCDCON1_WLH_SHIFT = 10;     // 11:10 line pulse width
inline constexpr uint32 LCDCON1_CLKVAL_SHIFT = 12;  // 21:12, VCLK = MCLK / (2 x CLKVAL)
inline constexpr uint32 LCDCON1_CLKVAL_MASK = 0x3ffu << 12;
inline constexpr uint32 LCDCON1_LINECNT_SHIFT = 22;  // 31:22 (read only)
inline constexpr uint32 LCDCON1_LINECNT_MASK = 0x3ffu << 22;
// LCDCON2 fields.
inline constexpr uint32 LCDCON2_LINEVAL_SHIFT = 0;  // 9:0 rows - 1
inline constexpr uint32 LCDCON2_LINEVAL_MASK = 0x3ffu << 0;
inline constexpr uint32 LCDCON2_HOZVAL_SHIFT = 10;  // 20:10 VCLKs per row - 1
inline constexpr uint32 LCDCON2_HOZVAL_MASK = 0x7ffu << 10;
inline constexpr uint32 LCDCON2_LINEBLANK_SHIFT = 21;  // 31:21
inline constexpr uint32 LCDCON2_LINEBLANK_MASK = 0x7ffu << 21;
// LCDSADDR1 fields.
inline constexpr uint32 LCDSADDR1_MODESEL_SHIFT = 27;  // 28:27
inline constexpr uint32 LCDSADDR1_MODESEL_MASK = 0x3u << 27;
inline constexpr uint32 LCDSADDR1_MODESEL_16GRAY = 0x2;
inline constexpr uint32 LCDSADDR1_LCDBANK_SHIFT = 21;  // 26:21 address bits 27:22
inline constexpr uint32 LCDSADDR1_LCDBANK_MASK = 0x3fu << 21;
inline constexpr uint32 LCDSADDR1_LCDBASEU_MASK = 0x1fffffu << 0;  // 20:0 address bits 21:1
// LCDSADDR2 fields.
inline constexpr uint32 LCDSADDR2_BSWP = 1u << 29;  // byte swap
inline constexpr uint32 LCDSADDR2_MVAL_SHIFT = 21;  // 28:21
inline constexpr uint32 LCDSADDR2_MVAL_MASK = 0xffu << 21;
inline constexpr uint32 LCDSADDR2_LCDBASEL_MASK = 0x1fffffu << 0;  // 20:0 end address bits 21:1
// LCDSADDR3 fields.
inline constexpr uint32 LCDSADDR3_PAGEWIDTH_SHIFT = 0;  // 8:0 half-words per row
inline constexpr uint32 LCDSADDR3_PAGEWIDTH_MASK = 0x1ffu << 0;
inline constexpr uint32 LCDSADDR3_OFFSIZE_SHIFT = 9;  // 19:9 half-words between rows
inline constexpr uint32 LCDSADDR3_OFFSIZE_MASK = 0x7ffu << 9;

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
// Every source's bit.
inline constexpr uint32 BIT_ALL_SOURCES = 0x03ffffff;

// External interrupts 4 to 7 share BIT_EINT4567; EXTINTPND tells them apart.
inline constexpr uint32 BIT_EINT4 = 1u << 0;
inline constexpr uint32 BIT_EINT5 = 1u << 1;
inline constexpr uint32 BIT_EINT6 = 1u << 2;
inline constexpr uint32 BIT_EINT7 = 1u << 3;

#endif  // S3C44B0X_H
