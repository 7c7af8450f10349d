@ The store loop in Thumb: 5 instructions an iteration (23 + 5 n).
    .include "frame.inc"
    thumb_begin
2:  str r1, [r7]
    adds r1, #1
    str r1, [r7, #4]
    subs r4, #1
    bne 2b
    thumb_end
