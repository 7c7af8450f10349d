@ Branchy: forward branches taken and not taken on bits 0 and 1 of the
@ count, a conditional ADD that fails half the time.  7 instructions an
@ iteration, one more when the count is odd and one more when its bit 1 is
@ clear: for a count n that is a multiple of 4, 8 an iteration on average
@ (19 + 8 n).
    .include "frame.inc"
1:  tst r4, #1
    addne r1, r1, r4
    beq 2f
    eor r2, r2, r1
2:  tst r4, #2
    bne 3f
    add r3, r3, #3
3:  subs r4, r4, #1
    bne 1b
