@ The ALU loop in Thumb: 5 instructions an iteration (23 + 5 n).
    .include "frame.inc"
    thumb_begin
2:  adds r1, r1, r2
    adds r2, #1
    eors r3, r1
    subs r4, #1
    bne 2b
    thumb_end
