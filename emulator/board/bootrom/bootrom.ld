/* The boot ROM sits at address 0, where the core fetches its vectors. */
ENTRY(_start)
SECTIONS
{
    . = 0x00000000;
    .text : { KEEP(*(.text.vectors)) *(.text*) }
    /DISCARD/ : { *(.ARM.attributes) }
}
