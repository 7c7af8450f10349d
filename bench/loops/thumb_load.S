@ The load loop in Thumb: 6 instructions an iteration (23 + 6 n).
    .include "frame.inc"
    thumb_begin
2:  ldr r1, [r0]
    adds r2, r2, r1
    ldr r3, [r0, #4]
    eors r2, r3
    subs r4, #1
    bne 2b
    thumb_end
