/* Boot ROM of the emulated S3CEV40.
 *
 * At reset it gives every processor mode its stack, then enters the program
 * at the address and in the mode the loader left in the parameter words.
 * Every exception, and every interrupt source in vectored mode, jumps to the
 * handler whose address the program keeps in the RAM vector table. */
#include "layout.h"

    .arm
    .section .text.vectors, "ax"
    .global _start
_start:
    b       reset
    b       undef_entry
    b       swi_entry
    b       pabort_entry
    b       dabort_entry
    b       .
    b       irq_entry
    b       fiq_entry

    /* One vector per interrupt source, at BOOTROM_SOURCE_VECTOR(bit). */
    .irp bit, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25
    b       source_entry_\bit
    .endr

    .org BOOTROM_PARAM_ENTRY
param_entry:
    .word   0
    .org BOOTROM_PARAM_MODE
param_mode:
    .word   0x13
    .org BOOTROM_RETURN_TRAP
    b       .
    .org BOOTROM_HALT
halt:
    b       .

/* Jumps to the handler held in a vector-table slot, keeping every register:
 * the slot's content replaces a word pushed on the current mode's stack,
 * which is then popped into PC together with the saved r0. */
.macro through_slot slot
    sub     sp, sp, #4
    stmfd   sp!, {r0}
    ldr     r0, =\slot
    ldr     r0, [r0]
    str     r0, [sp, #4]
    ldmfd   sp!, {r0, pc}
.endm

undef_entry:    through_slot VECTOR_SLOT_UNDEF
swi_entry:      through_slot VECTOR_SLOT_SWI
pabort_entry:   through_slot VECTOR_SLOT_PABORT
dabort_entry:   through_slot VECTOR_SLOT_DABORT
irq_entry:      through_slot VECTOR_SLOT_IRQ
fiq_entry:      through_slot VECTOR_SLOT_FIQ

    .irp bit, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25
source_entry_\bit:
    through_slot VECTOR_SLOT_SOURCE(\bit)
    .ltorg
    .endr

/* Stacks of every mode, IRQ and FIQ kept disabled; then the program. */
.macro stack_for mode, top
    msr     cpsr_c, #(0xc0 | \mode)
    ldr     sp, =\top
.endm

reset:
    @ The memory controller as the board needs it, first: bank 6 the 16-bit
    @ SDRAM (Trcd 2 clocks, CAS latency 2, 8 MB), bank 0 the flash with 6
    @ cycles of access time, refresh every 15.6 us at 64 MHz.
    ldr     r0, =0x01c80000
    adr     r1, memory_setup
    ldmia   r1!, {r2-r8}
    stmia   r0!, {r2-r8}
    ldmia   r1, {r2-r7}
    stmia   r0, {r2-r7}
    stack_for 0x1b, STACK_UND
    stack_for 0x17, STACK_ABT
    stack_for 0x12, STACK_IRQ
    stack_for 0x11, STACK_FIQ
    stack_for 0x1f, STACK_USR
    stack_for 0x13, STACK_SVC
    ldr     r0, =param_mode
    ldr     r0, [r0]
    orr     r0, r0, #0xc0
    msr     cpsr_c, r0
    ldr     lr, =halt
    ldr     r0, =param_entry
    ldr     pc, [r0]
    .ltorg

@ BWSCON, BANKCON0-7, REFRESH, BANKSIZE, MRSRB6, MRSRB7
memory_setup:
    .word   0x01000000
    .word   0x00000400, 0x00000700, 0x00000700, 0x00000700, 0x00000700, 0x00000700
    .word   0x00018000, 0x00018000
    .word   0x00ac041b, 0x00000016, 0x00000020, 0x00000020
