@ Stores: two word stores in 5 instructions an iteration (19 + 5 n).
    .include "frame.inc"
1:  str r1, [r7]
    add r1, r1, #1
    str r1, [r7, #4]
    subs r4, r4, #1
    bne 1b
