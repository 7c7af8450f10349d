/*
 * Linker script of the photo album firmware on the S3CEV40 board.
 *
 * The program runs from the board's 8 MB SDRAM, linked at 0x0c100000 and
 * entered at main. Before main runs, the loader writes the image, zeroes the
 * NOBITS sections (.bss, .album) and then places the photo, miniature and
 * music files at fixed addresses; the firmware never clears static data
 * itself. The link fails when static data would lie on a loaded file, on
 * the mode stacks or on the vector table.
 */

ENTRY(main)

MEMORY
{
    RAM (rwx) : ORIGIN = 0x0c000000, LENGTH = 8M
}

/* The board's RAM map, as the loader, the boot code and the firmware use it. */
__ram_start            = ABSOLUTE(ORIGIN(RAM));
__ram_end              = ABSOLUTE(ORIGIN(RAM) + LENGTH(RAM));
__image_origin         = 0x0c100000;
/* Photo files 0 to 13, 64 KiB windows (0..11 contiguous, then 12 and 13). */
__photo_files_start    = 0x0c210000;
__photo_files_end      = 0x0c310000 + 0x10000;
/* Miniature files 0 to 13, 8 KiB apart. */
__min_files_start      = 0x0c610000;
__min_files_end        = 0x0c62c000;
/* Background music (WAV): from its fixed address up to the stacks. */
__music_file_start     = 0x0c704fb0;
__music_file_end       = __stacks_floor;
/* Mode stacks: tops from 0x0c7ff000 (user) to 0x0c7ff500 (FIQ); the SVC
 * stack of the main thread may grow down through the unused user area. */
__stacks_floor         = 0x0c7fc000;
__stacks_end           = 0x0c7fff00;
/* RAM vector table: reset to USB slots. */
__vector_table_start   = 0x0c7fff00;
__vector_table_end     = 0x0c7fff88;

PHDRS
{
    text PT_LOAD FLAGS(5);   /* R X */
    data PT_LOAD FLAGS(6);   /* R W */
}

SECTIONS
{
    .text __image_origin : {
        __image_start = .;
        *(.text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
    } > RAM :text

    .rodata : {
        *(.rodata .rodata.*)
    } > RAM :text

    /* Static constructors are not allowed: nothing would run them. The
     * section is collected only to be checked empty below. */
    .init_array : {
        __init_array_start = .;
        KEEP(*(.preinit_array .init_array .init_array.* .ctors .ctors.*))
        KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
        __init_array_end = .;
    } > RAM :data

    /* Linker-made tables for indirect functions and dynamic relocations;
     * a static image without ifuncs has none, which is checked below. */
    .dynamic_tables : {
        __dynamic_tables_start = .;
        *(.iplt .igot.plt .got .got.plt .rel.iplt .rel.dyn)
        __dynamic_tables_end = .;
    } > RAM :data

    .data : ALIGN(4) {
        *(.data .data.*)
    } > RAM :data

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > RAM :data

    __image_end = .;

    /* The album: the last static data. Its never-written tail may extend
     * over the photo files, which the loader places after zeroing it. */
    .album (NOLOAD) : ALIGN(4) {
        __album_start = .;
        KEEP(*(.album .album.*))
        __album_end = .;
    } > RAM :data

    /* End of what the loader must not place files over: the album's entries
     * in use, whose size the album module defines (__album_used_bytes). */
    __loader_protected_end = __album_start + __album_used_bytes;

    /DISCARD/ : {
        *(.ARM.exidx .ARM.exidx.* .ARM.extab .ARM.extab.* .gnu.linkonce.armexidx.*)
    }

    /* Non-allocated sections: symbols, build attributes, debug information. */
    .comment 0 : { *(.comment) }
    .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
    .debug_aranges 0 : { *(.debug_aranges) }
    .debug_info 0 : { *(.debug_info) }
    .debug_abbrev 0 : { *(.debug_abbrev) }
    .debug_line 0 : { *(.debug_line) }
    .debug_frame 0 : { *(.debug_frame) }
    .debug_str 0 : { *(.debug_str) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_loc 0 : { *(.debug_loc) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_ranges 0 : { *(.debug_ranges) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_macro 0 : { *(.debug_macro) }
    .debug_str_offsets 0 : { *(.debug_str_offsets) }
    .debug_addr 0 : { *(.debug_addr) }
}

ASSERT(__init_array_end == __init_array_start,
       "static constructors or destructors are not allowed")
ASSERT(__dynamic_tables_end == __dynamic_tables_start,
       "the image needs dynamic linking tables")
ASSERT(album == __album_start,
       "the album is not the first object of .album")
ASSERT(__album_used_bytes <= __album_end - __album_start,
       "the album's entries in use reach past its section")
ASSERT(__loader_protected_end <= __photo_files_start,
       "static data overlaps the first photo file")
ASSERT(__album_end <= __min_files_start,
       "the album reaches past the photo files")
ASSERT(__album_end <= __stacks_floor,
       "the image reaches the stacks")
ASSERT(DEFINED(lcd_buffer) ?
       (lcd_buffer >> 22) == ((lcd_buffer + 38400 - 1) >> 22) : 1,
       "lcd_buffer crosses a 4 MB boundary")
