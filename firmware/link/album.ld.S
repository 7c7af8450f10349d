/*
 * Linker script of the photo album firmware on the S3CEV40 board, run
 * through the C preprocessor with album_map.h, the album's memory map.
 *
 * The program runs from the board's 8 MB SDRAM, linked at MAP_IMAGE_ORIGIN
 * and entered at main. Before main runs, the loader writes the image, zeroes
 * the NOBITS sections (.bss, .album) and then places the photo, miniature and
 * music files at fixed addresses; the firmware never clears static data
 * itself. The link fails when static data would lie on a loaded file, on
 * the mode stacks or on the vector table.
 */
#include "album_map.h"

ENTRY(main)

MEMORY
{
    RAM (rwx) : ORIGIN = MAP_RAM_START, LENGTH = MAP_RAM_SIZE
}

PHDRS
{
    text PT_LOAD FLAGS(5);   /* R X */
    data PT_LOAD FLAGS(6);   /* R W */
}

SECTIONS
{
    .text MAP_IMAGE_ORIGIN : {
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

    /* The album, at its own place above the image. Its never-written tail
     * may extend over the photo files, which the loader places after
     * zeroing it. */
    .album MAP_ALBUM_START (NOLOAD) : {
        __album_start = .;
        KEEP(*(.album .album.*))
        __album_end = .;
    } > RAM :data

    /* End of what the loader must not place files over: the album's entries
     * in use. */
    __loader_protected_end = MAP_ALBUM_USED_END;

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
ASSERT(album == MAP_ALBUM_START && __album_end == MAP_ALBUM_END,
       "the album is not the one object of .album, at its place in the map")
ASSERT(__image_end <= MAP_ALBUM_START,
       "the image reaches the album")
ASSERT(MAP_ALBUM_USED_END <= MAP_PHOTO_FILES_START,
       "the album's entries in use overlap the first photo file")
ASSERT(MAP_ALBUM_END <= MAP_MIN_FILES_START,
       "the album reaches the miniature files")
ASSERT(MAP_PHOTO_FILES_END <= MAP_MIN_FILES_START && MAP_MIN_FILES_END <= MAP_MUSIC_FILE &&
       MAP_MUSIC_END <= MAP_STACKS_FLOOR && MAP_FIQ_STACK <= MAP_VECTOR_TABLE &&
       MAP_VECTOR_TABLE_END <= MAP_RAM_END,
       "the memory map's regions overlap")
ASSERT(DEFINED(lcd_buffer) ?
       (lcd_buffer >> 22) == ((lcd_buffer + MAP_PHOTO_BYTES - 1) >> 22) : 1,
       "lcd_buffer crosses a 4 MB boundary")
