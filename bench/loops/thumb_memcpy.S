@ The memcpy in Thumb: 256 bytes a word at a time, from the end, with
@ register offsets; 2 + 64 x 4 + 2 = 260 instructions an iteration
@ (23 + 260 n).
    .include "frame.inc"
    thumb_begin
2:  movs r6, #64
    lsls r6, r6, #2
3:  subs r6, #4
    ldr r5, [r0, r6]
    str r5, [r7, r6]
    bne 3b
    subs r4, #1
    bne 2b
    thumb_end
