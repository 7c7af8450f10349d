@ memcpy: 256 bytes (the program's first) copied a word at a time with LDR
@ and STR, post-indexed; 3 + 64 x 4 + 2 = 261 instructions an iteration
@ (19 + 261 n).
    .include "frame.inc"
1:  mov r1, r0
    mov r2, r7
    mov r6, #64
2:  ldr r5, [r1], #4
    str r5, [r2], #4
    subs r6, r6, #1
    bne 2b
    subs r4, r4, #1
    bne 1b
