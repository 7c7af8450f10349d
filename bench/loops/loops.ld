ENTRY(_start)
SECTIONS
{
    . = 0x0c000000;
    .text : { *(.text.start) *(.text) *(.text.done) }
    /DISCARD/ : { *(.ARM.attributes) }
}
