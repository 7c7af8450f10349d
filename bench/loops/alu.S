@ ALU: three data-processing instructions and the count, 5 instructions an
@ iteration (19 + 5 n in all).
    .include "frame.inc"
1:  add r1, r1, r2
    add r2, r2, #1
    eor r3, r3, r1
    subs r4, r4, #1
    bne 1b
