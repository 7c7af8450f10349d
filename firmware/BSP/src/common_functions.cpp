// Number and string conversion for the LCD and console text outputs. Digits
// are produced and consumed by plain arithmetic, without library routines;
// texts are built right-aligned in static buffers because the firmware has no
// dynamic memory.
#include "common_functions.h"

#include "common_types.h"

// Decimal text of i: an optional '-' and the digits, no leading zeros. The
// result points into a buffer that the next call overwrites.
char* int32ToString(int32 i) {
    static char buf[12];  // '-', ten digits, NUL
    char* p = &buf[sizeof(buf) - 1];
    boolean negative = FALSE;
    uint32 magnitude = (uint32)i;

    *p = '\0';
    if (i < 0) {
        negative = TRUE;
        // Unsigned negation, so that MIN_INT32 gives 2147483648.
        magnitude = 0u - magnitude;
    }
    // Least significant digit first, from right to left: no reversal needed.
    do {
        *--p = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        *--p = '-';
    }
    return p;
}

// Lower-case hexadecimal text of the 32-bit pattern of i, no leading zeros,
// no prefix. The result points into a buffer that the next call overwrites.
char* hexToString(int32 i) {
    static char buf[9];  // eight digits, NUL
    char* p = &buf[8];
    int32 digit;

    *p = '\0';
    do {
        digit = i & 0xf;
        *--p = (char)(digit <= 9 ? '0' + digit : 0x57 + digit);
        // Logical shift: the arithmetic shift's copies of the sign are
        // cleared, so a negative pattern ends after eight digits.
        i = (i >> 4) & 0x0fffffff;
    } while (i != 0);
    return p;
}

// Value of a decimal text with an optional leading '-'. Characters are not
// validated: each one adds its code minus '0'. Arithmetic wraps at 32 bits.
int32 stringToInt32(char* num) {
    uint32 result = 0;
    boolean negative = FALSE;

    if (*num == '-') {
        negative = TRUE;
        num++;
    }
    while (*num != '\0') {
        result = result * 10 + (uint32)((uint8)*num - 0x30);
        num++;
    }
    if (negative) {
        result = 0u - result;
    }
    return (int32)result;
}

// 32-bit pattern of a hexadecimal text of either case, without prefix. The
// text is converted in place: lower-case letters are made upper case and the
// letters are then moved to follow '9', so each digit ends as '0' + value.
int32 stringToHex(char* num) {
    uint32 result = 0;

    while (*num != '\0') {
        result <<= 4;
        if (*num > 'F') {
            *num = (char)(*num - 0x20);
        }
        if (*num > '9') {
            *num = (char)(*num - 7);
        }
        result += (uint32)((uint8)*num - 0x30);
        num++;
    }
    return (int32)result;
}
