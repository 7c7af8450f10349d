/* Layout of the emulated board's boot ROM, shared by its assembly source
 * and the emulator.  Plain #defines: the assembler includes this file too. */
#ifndef BOOTROM_LAYOUT_H
#define BOOTROM_LAYOUT_H

#include "album_map.h"

#define BOOTROM_BASE 0x00000000
#define BOOTROM_SIZE 0x00010000

/* ARM exception vectors sit at 0x00..0x1c.  In vectored IRQ mode the
 * interrupt controller sends the core to one vector per source instead of
 * 0x18; this ROM places them at 0x20 + 4 x source bit. */
#define BOOTROM_SOURCE_VECTOR(bit) (0x20 + 4 * (bit))

/* Parameters the loader writes before reset: where to enter the program
 * and in which processor mode. */
#define BOOTROM_PARAM_ENTRY 0x100
#define BOOTROM_PARAM_MODE 0x104
/* `b .` instructions: the return address the harness gives to calls of
 * firmware functions, and where a returning program ends up. */
#define BOOTROM_RETURN_TRAP 0x110
#define BOOTROM_HALT 0x114

/* The RAM vector table of the board: one handler address per slot. */
#define VECTOR_TABLE MAP_VECTOR_TABLE
#define VECTOR_SLOT_UNDEF (VECTOR_TABLE + 0x04)
#define VECTOR_SLOT_SWI (VECTOR_TABLE + 0x08)
#define VECTOR_SLOT_PABORT (VECTOR_TABLE + 0x0c)
#define VECTOR_SLOT_DABORT (VECTOR_TABLE + 0x10)
#define VECTOR_SLOT_IRQ (VECTOR_TABLE + 0x18)
#define VECTOR_SLOT_FIQ (VECTOR_TABLE + 0x1c)
#define VECTOR_SLOT_SOURCE(bit) MAP_SOURCE_SLOT(bit)

/* Stack tops of the processor modes. */
#define STACK_USR MAP_USR_STACK
#define STACK_SVC MAP_SVC_STACK
#define STACK_UND MAP_UND_STACK
#define STACK_ABT MAP_ABT_STACK
#define STACK_IRQ MAP_IRQ_STACK
#define STACK_FIQ MAP_FIQ_STACK

#endif
