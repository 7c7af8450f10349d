// Board start-up and exception handling. sys_init takes the board from
// whatever state the loader left it in (any processor mode, reset clocks,
// watchdog running) to SVC mode at 64 MHz with every interrupt source masked
// and a dummy handler in every slot of the RAM vector table. The board's boot
// code routes every exception and vectored interrupt through that table.
#include "system.h"

#include "common_types.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "segs.h"
#include "uart.h"

// Processor modes: the mode field (bits 4..0) of the program status register.
static constexpr uint32 USRMODE = 0x10;
static constexpr uint32 FIQMODE = 0x11;
static constexpr uint32 IRQMODE = 0x12;
static constexpr uint32 SVCMODE = 0x13;
static constexpr uint32 ABTMODE = 0x17;
static constexpr uint32 UNDMODE = 0x1b;
static constexpr uint32 SYSMODE = 0x1f;
static constexpr uint32 MODE_MASK = 0x1f;

// Interrupt disable bits of the program status register.
static constexpr uint32 CPSR_I = 1u << 7;
static constexpr uint32 CPSR_F = 1u << 6;

// Segments lit after a fatal error: top, middle and bottom bars.
static constexpr uint8 SEGS_FATAL = 0x75;

static uint32 sys_cpsr() {
    uint32 cpsr;

    asm volatile("mrs %0, cpsr" : "=r"(cpsr));
    return cpsr;
}

// Writes the control byte of the status register (I, F, T, mode).
static void sys_set_cpsr_c(uint32 cpsr) { asm volatile("msr cpsr_c, %0" : : "r"(cpsr) : "memory", "cc"); }

static uint32 sys_mode() { return sys_cpsr() & MODE_MASK; }

// Moves the running calls (main, sys_init, this function) from the current
// exception mode's stack onto the SVC stack and returns in SVC mode. The
// words from sp up to the mode's stack top are copied below SVCSTACK at the
// same distance from the top, and the stack pointers saved in the frame
// records of this function and of sys_init, and the frame pointers of their
// callers, are moved by the same distance; main's own record is not used
// again, since main never returns. Every APCS frame record (-mapcs-frame)
// holds, just below its frame pointer fp, the return address at fp - 4, the
// caller's sp at fp - 8 and the caller's fp at fp - 12. Since sp and fp move
// together with an exact copy of the frames, whatever the compiler addresses
// from either still lands in the copy.
//
// The FIQ mode banks r8 to r12: declaring r8 to r10 clobbered makes this
// function save its caller's values in its frame and restore them from the
// copy, into the SVC bank, as it returns; the new sp and fp are computed in
// r0 to r7, which no mode banks. The copy uses no stack. In user or system
// mode the system stops here.
static void sys_recovery() {
    uint32 top;

    switch (sys_mode()) {
        case FIQMODE: top = FIQSTACK; break;
        case IRQMODE: top = IRQSTACK; break;
        case ABTMODE: top = ABTSTACK; break;
        case UNDMODE: top = UNDSTACK; break;
        case USRMODE:
        case SYSMODE:
        default:
            for (;;) {
            }
    }
    uint32 distance = top - SVCSTACK;
    uint32 sp, fp, p, word;

    asm volatile(
        "mov   %[sp], sp\n\t"
        "mov   %[fp], fp\n\t"
        // This mode starts with an empty stack the next time it is entered.
        "mov   sp, %[top]\n\t"
        // Word by word from the top down to sp: a word goes `distance` lower.
        "sub   %[p], %[top], #4\n"
        "1:\n\t"
        "ldr   %[word], [%[p]]\n\t"
        "str   %[word], [%[p], -%[distance]]\n\t"
        "sub   %[p], %[p], #4\n\t"
        "cmp   %[p], %[sp]\n\t"
        "bhs   1b\n\t"
        // f = fp - distance: this function's record in the copy.
        "sub   %[p], %[fp], %[distance]\n\t"
        "ldr   %[word], [%[p], #-8]\n\t"
        "sub   %[word], %[word], %[distance]\n\t"
        "str   %[word], [%[p], #-8]\n\t"
        "ldr   %[word], [%[p], #-12]\n\t"
        "sub   %[word], %[word], %[distance]\n\t"
        "str   %[word], [%[p], #-12]\n\t"
        // g, the corrected word at f - 12: sys_init's record in the copy.
        "ldr   %[p], [%[word], #-8]\n\t"
        "sub   %[p], %[p], %[distance]\n\t"
        "str   %[p], [%[word], #-8]\n\t"
        "ldr   %[p], [%[word], #-12]\n\t"
        "sub   %[p], %[p], %[distance]\n\t"
        "str   %[p], [%[word], #-12]\n\t"
        // SVC mode, other status bits kept, on the copy.
        "sub   %[sp], %[sp], %[distance]\n\t"
        "sub   %[fp], %[fp], %[distance]\n\t"
        "mrs   %[word], cpsr\n\t"
        "bic   %[word], %[word], %[mode_mask]\n\t"
        "orr   %[word], %[word], %[svc]\n\t"
        "msr   cpsr_c, %[word]\n\t"
        "mov   sp, %[sp]\n\t"
        "mov   fp, %[fp]"
        : [sp] "=&r"(sp), [fp] "=&r"(fp), [p] "=&r"(p), [word] "=&r"(word)
        : [top] "r"(top), [distance] "r"(distance), [mode_mask] "i"(MODE_MASK), [svc] "i"(SVCMODE)
        : "r8", "r9", "r10", "ip", "lr", "memory", "cc");
}

// Configures every I/O port: data registers before control registers, so
// that pins that become outputs start high.
static void port_init() {
    PDATA = 0xffffffff;
    PCONA = 0xfe;  // PA1..PA7 address bus; PA0, PA8, PA9 (L3 data) outputs
    PDATB = 0xffffffff;
    PCONB = 0x14f;  // PB0..PB3, PB6, PB8 memory interface; PB4, PB5 (L3), PB7, PB9, PB10 (LEDs) outputs
    PDATC = 0xffffffff;
    PCONC = 0x5ff555ff;  // PC0..PC3 IIS, PC10..PC13 second function; PC4..PC9, PC14, PC15 outputs
    PUPC = 0x94fb;
    PDATD = 0xffffffff;
    PCOND = 0xaaaa;  // PD0..PD7 LCD controller
    PUPD = 0xff;
    PDATE = 0xffffffff;
    PCONE = 0x255a9;  // PE0 output; PE1, PE2 TxD0, RxD0; PE3, PE8 function; PE4..PE7 touchscreen drive
    PUPE = 0xfb;
    PDATF = 0xffffffff;
    PCONF = 0x251a;  // PF0, PF1 function; PF2, PF4..PF6 outputs; PF3, PF7, PF8 inputs
    PUPF = 0x74;
    PDATG = 0xffffffff;
    PCONG = 0xf5ff;  // PG0..PG3, PG6, PG7 EINT0..EINT3, EINT6, EINT7; PG4, PG5 outputs
    PUPG = 0x30;
    SPUCR = 0x7;
    // EINT1, EINT2, EINT6, EINT7 on falling edges; EINT0, EINT3 to EINT5 on low level.
    EXTINT = (EXTINT_FALLING_EDGE << EXTINT_SHIFT(1)) | (EXTINT_FALLING_EDGE << EXTINT_SHIFT(2)) |
             (EXTINT_FALLING_EDGE << EXTINT_SHIFT(6)) | (EXTINT_FALLING_EDGE << EXTINT_SHIFT(7));
}

// Every slot but pISR_RESET gets its dummy handler.
static void install_dummy_isr() {
    pISR_SWI = (uint32)isr_SWI_dummy;
    pISR_UNDEF = (uint32)isr_UNDEF_dummy;
    pISR_IRQ = (uint32)isr_IRQ_dummy;
    pISR_FIQ = (uint32)isr_FIQ_dummy;
    pISR_PABORT = (uint32)isr_PABORT_dummy;
    pISR_DABORT = (uint32)isr_DABORT_dummy;
    pISR_ADC = (uint32)isr_ADC_dummy;
    pISR_RTC = (uint32)isr_RTC_dummy;
    pISR_UTXD1 = (uint32)isr_UTXD1_dummy;
    pISR_UTXD0 = (uint32)isr_UTXD0_dummy;
    pISR_SIO = (uint32)isr_SIO_dummy;
    pISR_IIC = (uint32)isr_IIC_dummy;
    pISR_URXD1 = (uint32)isr_URXD1_dummy;
    pISR_URXD0 = (uint32)isr_URXD0_dummy;
    pISR_TIMER5 = (uint32)isr_TIMER5_dummy;
    pISR_TIMER4 = (uint32)isr_TIMER4_dummy;
    pISR_TIMER3 = (uint32)isr_TIMER3_dummy;
    pISR_TIMER2 = (uint32)isr_TIMER2_dummy;
    pISR_TIMER1 = (uint32)isr_TIMER1_dummy;
    pISR_TIMER0 = (uint32)isr_TIMER0_dummy;
    pISR_UERR01 = (uint32)isr_UERR01_dummy;
    pISR_WDT = (uint32)isr_WDT_dummy;
    pISR_BDMA1 = (uint32)isr_BDMA1_dummy;
    pISR_BDMA0 = (uint32)isr_BDMA0_dummy;
    pISR_ZDMA1 = (uint32)isr_ZDMA1_dummy;
    pISR_ZDMA0 = (uint32)isr_ZDMA0_dummy;
    pISR_TICK = (uint32)isr_TICK_dummy;
    pISR_PB = (uint32)isr_PB_dummy;
    pISR_ETHERNET = (uint32)isr_ETHERNET_dummy;
    pISR_TS = (uint32)isr_TS_dummy;
    pISR_KEYPAD = (uint32)isr_KEYPAD_dummy;
    pISR_USB = (uint32)isr_USB_dummy;
}

// A placeholder for a report of the system's set-up; it reports nothing.
static void show_sys_info() {}

// The end of the system after an unexpected exception or interrupt: the
// handler's name on the console, three bars on the display, and a stop. The
// exception entry left IRQs disabled, so nothing else runs again.
[[noreturn]] static void sys_fatal(const char* handler) {
    uart0_puts("\n\n*** ERROR FATAL: ejecutando ");
    uart0_puts(handler);
    SEGS = SEGS_FATAL;
    for (;;) {
    }
}

__attribute__((interrupt("UNDEF"))) void isr_UNDEF_dummy() { sys_fatal("isr_UNDEF_dummy"); }
__attribute__((interrupt("SWI"))) void isr_SWI_dummy() { sys_fatal("isr_SWI_dummy"); }
__attribute__((interrupt("ABORT"))) void isr_PABORT_dummy() { sys_fatal("isr_PABORT_dummy"); }
__attribute__((interrupt("ABORT"))) void isr_DABORT_dummy() { sys_fatal("isr_DABORT_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_IRQ_dummy() { sys_fatal("isr_IRQ_dummy"); }
__attribute__((interrupt("FIQ"))) void isr_FIQ_dummy() { sys_fatal("isr_FIQ_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_ADC_dummy() { sys_fatal("isr_ADC_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_RTC_dummy() { sys_fatal("isr_RTC_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_UTXD1_dummy() { sys_fatal("isr_UTXD1_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_UTXD0_dummy() { sys_fatal("isr_UTXD0_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_SIO_dummy() { sys_fatal("isr_SIO_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_IIC_dummy() { sys_fatal("isr_IIC_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_URXD1_dummy() { sys_fatal("isr_URXD1_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_URXD0_dummy() { sys_fatal("isr_URXD0_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TIMER5_dummy() { sys_fatal("isr_TIMER5_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TIMER4_dummy() { sys_fatal("isr_TIMER4_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TIMER3_dummy() { sys_fatal("isr_TIMER3_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TIMER2_dummy() { sys_fatal("isr_TIMER2_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TIMER1_dummy() { sys_fatal("isr_TIMER1_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TIMER0_dummy() { sys_fatal("isr_TIMER0_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_UERR01_dummy() { sys_fatal("isr_UERR01_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_WDT_dummy() { sys_fatal("isr_WDT_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_BDMA1_dummy() { sys_fatal("isr_BDMA1_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_BDMA0_dummy() { sys_fatal("isr_BDMA0_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_ZDMA1_dummy() { sys_fatal("isr_ZDMA1_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_ZDMA0_dummy() { sys_fatal("isr_ZDMA0_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TICK_dummy() { sys_fatal("isr_TICK_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_PB_dummy() { sys_fatal("isr_PB_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_ETHERNET_dummy() { sys_fatal("isr_ETHERNET_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_TS_dummy() { sys_fatal("isr_TS_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_KEYPAD_dummy() { sys_fatal("isr_KEYPAD_dummy"); }
__attribute__((interrupt("IRQ"))) void isr_USB_dummy() { sys_fatal("isr_USB_dummy"); }

void sys_init() {
    WTCON = 0x0;           // watchdog off, no reset, no interrupt
    INTMSK = ~BIT_GLOBAL;  // every source masked, global bit clear
    if (sys_mode() != SVCMODE) {
        sys_recovery();
    }
    LOCKTIME = LOCKTIME_LTIME_MASK;  // PLL lock time: 4095 cycles of CLKIN
    // (56 + 8) x 8 MHz / ((2 + 2) x 2^1) = 64 MHz.
    PLLCON = (0x38 << PLLCON_MDIV_SHIFT) | (0x2 << PLLCON_PDIV_SHIFT) | (0x1 << PLLCON_SDIV_SHIFT);
    CLKSLOW = 0x8 << CLKSLOW_SLOW_VAL_SHIFT;  // slow mode off, PLL on
    CLKCON = CLKCON_ALL_BLOCKS;               // every block's clock on, idle and stop clear
    // Fixed bus priorities: LCD DMA, ZDMA, BDMA, external requests.
    SBUSCON = SBUSCON_FIX | (0 << SBUSCON_S_LCD_DMA_SHIFT) | (1 << SBUSCON_S_ZDMA_SHIFT) | (2 << SBUSCON_S_BDMA_SHIFT) |
              (3 << SBUSCON_S_NBREQ_SHIFT);
    SYSCFG = SYSCFG_CM_SRAM << SYSCFG_CM_SHIFT;  // cache and write buffer off, no stall
    I_PMST = I_PMST_RESET;
    I_PSLV = I_PSLV_RESET;
    INTMOD = 0x0;  // every source an IRQ
    install_dummy_isr();
    EXTINTPND = 0x0;
    I_ISPC = 0x1;
    INTCON = INTCON_F;  // vectored IRQs, IRQ line on, FIQ line off
    sys_set_cpsr_c(sys_cpsr() & ~CPSR_I);
    sys_set_cpsr_c(sys_cpsr() | CPSR_F);
    port_init();
    segs_init();
    uart0_init();
    show_sys_info();
}

void sleep() { CLKCON |= CLKCON_IDLE; }

void isr_install(volatile uint32* slot, uint32 source, void (*isr)()) {
    *slot = (uint32)isr;
    I_ISPC = source;
    INTMSK &= ~(BIT_GLOBAL | source);
}

void isr_remove(volatile uint32* slot, uint32 source, void (*dummy)()) {
    INTMSK |= source;
    *slot = (uint32)dummy;
}
