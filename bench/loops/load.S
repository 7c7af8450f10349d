@ Loads: two word loads (of the program's own first words) in 6
@ instructions an iteration (19 + 6 n).
    .include "frame.inc"
1:  ldr r1, [r0]
    add r2, r2, r1
    ldr r3, [r0, #4]
    eor r2, r2, r3
    subs r4, r4, #1
    bne 1b
