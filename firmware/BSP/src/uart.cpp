// UART0 console driver, polled: output waits only while the transmit FIFO
// is full, input waits for each character with no time limit.
#include "uart.h"

#include "common_functions.h"
#include "common_types.h"
#include "s3c44b0x.h"

void uart0_init() {
    UFCON0 = UFCON_FIFO_EN;
    UMCON0 = 0x0;  // no automatic flow control
    // Normal mode (not infra-red), no parity, one stop bit, 8 data bits.
    ULCON0 = (ULCON_PMD_NONE << ULCON_PMD_SHIFT) | (ULCON_WL_8 << ULCON_WL_SHIFT);
    UBRDIV0 = 0x22;  // 64 MHz / ((34 + 1) x 16): 114,286 bit/s
    UCON0 = (UCON_MODE_INT_POLL << UCON_RXM_SHIFT) | (UCON_MODE_INT_POLL << UCON_TXM_SHIFT);
}

void uart0_putchar(char ch) {
    while (UFSTAT0 & UFSTAT_TX_FULL) {
    }
    UTXH0 = (uint8)ch;
}

// A full receive FIFO reads a count of 0 with its full flag set.
char uart0_getchar() {
    while ((UFSTAT0 & (UFSTAT_RX_COUNT_MASK | UFSTAT_RX_FULL)) == 0) {
    }
    return (char)(URXH0 & 0xff);
}

void uart0_puts(const char* s) {
    while (*s != '\0') {
        uart0_putchar(*s);
        s++;
    }
}

void uart0_gets(char* s, uint32 size) {
    uint32 i = 0;
    char ch;

    while ((ch = uart0_getchar()) != '\n') {
        if (i + 1 < size) {
            s[i] = ch;
            i++;
        }
    }
    if (size != 0) {
        s[i] = '\0';
    }
}

void uart0_putint(int32 i) { uart0_puts(int32ToString(i)); }

void uart0_puthex(uint32 i) { uart0_puts(hexToString((int32)i)); }

int32 uart0_getint() {
    static char buf[11];  // '-' and nine digits, or ten digits; NUL

    uart0_gets(buf, sizeof(buf));
    return stringToInt32(buf);
}

uint32 uart0_gethex() {
    static char buf[9];  // eight hexadecimal digits, NUL

    uart0_gets(buf, sizeof(buf));
    return (uint32)stringToHex(buf);
}
