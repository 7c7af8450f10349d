@ The branchy loop in Thumb: bit 0 of the count tested by a shift into the
@ sign (Z), bit 1 by a shift into the carry.  6 instructions an iteration,
@ two more when the count is odd, one more when its bit 1 is clear: for a
@ count n that is a multiple of 4, 7.5 an iteration on average
@ (23 + 7.5 n).
    .include "frame.inc"
    thumb_begin
2:  lsls r5, r4, #31
    beq 3f
    adds r1, r1, r4
    eors r2, r1
3:  lsrs r5, r4, #2
    bcs 4f
    adds r3, #3
4:  subs r4, #1
    bne 2b
    thumb_end
