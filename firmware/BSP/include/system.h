// Board start-up, the dummy handlers of the RAM vector table, and the
// handler convention that every interrupt driver follows.
#ifndef SYSTEM_H
#define SYSTEM_H

#include "common_types.h"

// Brings the board to the state the whole system assumes: SVC mode,
// watchdog off, MCLK at 64 MHz, vectored IRQs with every source masked, a
// dummy handler in every slot, ports configured, digit blank, console ready.
// The first call of main.
void sys_init();

// Stops the core (IDLE) until the next interrupt request.
void sleep();

// Handler convention. A driver's *_open installs its handler with
// isr_install: the handler's address into the source's vector-table slot,
// then any stale request of the source cleared in I_ISPC, then the source
// and the global mask bit cleared in INTMSK (the other bits kept). Its
// *_close removes it with isr_remove: the source masked again, then the
// source's dummy handler put back in the slot. `source` is the source's
// BIT_* mask. The handler itself is an IRQ routine that ends by writing its
// source bit to I_ISPC.
void isr_install(volatile uint32* slot, uint32 source, void (*isr)());
void isr_remove(volatile uint32* slot, uint32 source, void (*dummy)());

// Dummy handlers: each reports its own name on the console as a fatal error,
// shows three bars on the display and stops the system.
__attribute__((interrupt("UNDEF"))) void isr_UNDEF_dummy();
__attribute__((interrupt("SWI"))) void isr_SWI_dummy();
__attribute__((interrupt("ABORT"))) void isr_PABORT_dummy();
__attribute__((interrupt("ABORT"))) void isr_DABORT_dummy();
__attribute__((interrupt("IRQ"))) void isr_IRQ_dummy();
__attribute__((interrupt("FIQ"))) void isr_FIQ_dummy();
__attribute__((interrupt("IRQ"))) void isr_ADC_dummy();
__attribute__((interrupt("IRQ"))) void isr_RTC_dummy();
__attribute__((interrupt("IRQ"))) void isr_UTXD1_dummy();
__attribute__((interrupt("IRQ"))) void isr_UTXD0_dummy();
__attribute__((interrupt("IRQ"))) void isr_SIO_dummy();
__attribute__((interrupt("IRQ"))) void isr_IIC_dummy();
__attribute__((interrupt("IRQ"))) void isr_URXD1_dummy();
__attribute__((interrupt("IRQ"))) void isr_URXD0_dummy();
__attribute__((interrupt("IRQ"))) void isr_TIMER5_dummy();
__attribute__((interrupt("IRQ"))) void isr_TIMER4_dummy();
__attribute__((interrupt("IRQ"))) void isr_TIMER3_dummy();
__attribute__((interrupt("IRQ"))) void isr_TIMER2_dummy();
__attribute__((interrupt("IRQ"))) void isr_TIMER1_dummy();
__attribute__((interrupt("IRQ"))) void isr_TIMER0_dummy();
__attribute__((interrupt("IRQ"))) void isr_UERR01_dummy();
__attribute__((interrupt("IRQ"))) void isr_WDT_dummy();
__attribute__((interrupt("IRQ"))) void isr_BDMA1_dummy();
__attribute__((interrupt("IRQ"))) void isr_BDMA0_dummy();
__attribute__((interrupt("IRQ"))) void isr_ZDMA1_dummy();
__attribute__((interrupt("IRQ"))) void isr_ZDMA0_dummy();
__attribute__((interrupt("IRQ"))) void isr_TICK_dummy();
__attribute__((interrupt("IRQ"))) void isr_PB_dummy();
__attribute__((interrupt("IRQ"))) void isr_ETHERNET_dummy();
__attribute__((interrupt("IRQ"))) void isr_TS_dummy();
__attribute__((interrupt("IRQ"))) void isr_KEYPAD_dummy();
__attribute__((interrupt("IRQ"))) void isr_USB_dummy();

#endif  // SYSTEM_H
