// IIS driver: the S3C44B0X's IIS interface as master towards the UDA1341TS,
// 16 bits per channel in IIS format, with a codec clock of MCLK / 8 (8 MHz
// at 64 MHz) and 256 fs, hence 31250 stereo frames per second and a bit
// clock of 32 fs. Samples move either by the processor, polling the FIFO
// counts, or by BDMA0 between RAM and the FIFO.
//
// Polling play and record move whole stereo pairs only: with a length that
// is not a multiple of 4 the last, incomplete pair is left out, so nothing
// outside the buffer is read or written.
//
// The WAV search for "data" stops at the end of the music's window in RAM
// (MAP_MUSIC_END, the start of the stacks): a file without the tag plays
// nothing instead of running the search through the rest of the memory.
#include "iis.h"

#include "album_map.h"
#include "common_types.h"
#include "dma.h"
#include "s3c44b0x.h"

// IISCON fields.
static constexpr uint32 IISCON_ENABLE = 1 << 0;     // interface running
static constexpr uint32 IISCON_PRESCALER = 1 << 1;  // prescaler enable
static constexpr uint32 IISCON_RX_DMA = 1 << 4;     // receive DMA request
static constexpr uint32 IISCON_TX_DMA = 1 << 5;     // transmit DMA request

// IISMOD fields.
static constexpr uint32 IISMOD_MODE_MASK = 0x3 << 6;  // 7:6 transfer direction
static constexpr uint32 IISMOD_RX = 0x1 << 6;
static constexpr uint32 IISMOD_TX = 0x2 << 6;
static constexpr uint32 IISMOD_TXRX = 0x3 << 6;
static constexpr uint32 IISMOD_16BIT = 1 << 3;   // 16 bits per channel
static constexpr uint32 IISMOD_SCLK_32FS = 0x1;  // 1:0 bit clock 32 fs
// Master, IIS format and a 256 fs codec clock are the fields' 0 values.
static constexpr uint32 IISMOD_FORMAT = IISMOD_16BIT | IISMOD_SCLK_32FS;

// IISPSR: prescalers A (7:4) and B (3:0), each dividing MCLK by value + 1.
static constexpr uint32 IISPSR_DIV8 = 0x77;

// IISFCON fields.
static constexpr uint32 IISFCON_RX_COUNT_MASK = 0xf;  // 3:0 receive FIFO count
static constexpr uint32 IISFCON_TX_COUNT_SHIFT = 4;   // 7:4 transmit FIFO count
static constexpr uint32 IISFCON_TX_COUNT_MASK = 0xf;
static constexpr uint32 IISFCON_RX_FIFO = 1 << 8;  // receive FIFO enable
static constexpr uint32 IISFCON_TX_FIFO = 1 << 9;  // transmit FIFO enable
static constexpr uint32 IISFCON_RX_DMA = 1 << 10;  // receive FIFO served by DMA
static constexpr uint32 IISFCON_TX_DMA = 1 << 11;  // transmit FIFO served by DMA

// FIFO levels at which polling waits (entries of 16 bits).
static constexpr uint32 TX_FIFO_ROOM_LEVEL = 6;  // at most 6 held: room for a pair
static constexpr uint32 RX_FIFO_PAIR_LEVEL = 2;

// BDMA0 source and destination registers: data size (31:30, source),
// direction (31:30, destination) and address step (29:28).
static constexpr uint32 BDMA_HALFWORD = 0x1u << 30;
static constexpr uint32 BDMA_TO_PERIPHERAL = 0x1u << 30;
static constexpr uint32 BDMA_FROM_PERIPHERAL = 0x2u << 30;
static constexpr uint32 BDMA_INCREMENT = 0x1 << 28;
static constexpr uint32 BDMA_FIXED = 0x3 << 28;
static constexpr uint32 BDMA_IISFIF = 0x01d18010;

// BDICNT0 fields.
static constexpr uint32 BDICNT_COUNT_MASK = 0xfffff;  // 19:0 byte count
static constexpr uint32 BDICNT_ENABLE = 1 << 20;
static constexpr uint32 BDICNT_AUTO_RELOAD = 1 << 21;
static constexpr uint32 BDICNT_INT_MASK = 0x3 << 22;      // 23:22 interrupt mode
static constexpr uint32 BDICNT_INT_AT_END = 0x3 << 22;    // at terminal count
static constexpr uint32 BDICNT_REQUEST_IIS = 0x1u << 30;  // 31:30 request source
static constexpr uint32 BDICNT_27_26 = 0x1 << 26;         // 27:26 = 01
static constexpr uint32 BDICNT_IIS = BDICNT_REQUEST_IIS | BDICNT_27_26;

// The mode given to iis_init: IIS_DMA, IIS_POLLING, or anything else (then
// play and record do nothing).
static uint8 iomode;

// Waits until no transfer runs: the interface is stopped.
static void iis_wait_stopped() {
    while (IISCON & IISCON_ENABLE) {
    }
}

// End of a counted DMA transfer: the interface stops, which lets the next
// transfer start.
static __attribute__((interrupt("IRQ"))) void isr_bdma0() {
    IISCON &= ~IISCON_ENABLE;
    I_ISPC = BIT_BDMA0;
}

void iis_init(uint8 mode) {
    iomode = mode;
    if (mode == IIS_POLLING) {
        IISPSR = IISPSR_DIV8;
        IISMOD = IISMOD_TXRX | IISMOD_FORMAT;
        IISFCON = IISFCON_TX_FIFO | IISFCON_RX_FIFO;
        IISCON = IISCON_PRESCALER | IISCON_ENABLE;
    } else if (mode == IIS_DMA) {
        IISPSR = IISPSR_DIV8;
        IISMOD = IISMOD_FORMAT;
        IISFCON = IISFCON_TX_DMA | IISFCON_RX_DMA | IISFCON_TX_FIFO | IISFCON_RX_FIFO;
        IISCON = IISCON_TX_DMA | IISCON_PRESCALER;
        bdma0_init();
        bdma0_open(isr_bdma0);
    }
}

// Each sample is written as a word holding it sign-extended.
void iis_putSample(int16 ch0, int16 ch1) {
    while (((IISFCON >> IISFCON_TX_COUNT_SHIFT) & IISFCON_TX_COUNT_MASK) > TX_FIFO_ROOM_LEVEL) {
    }
    IISFIF = (uint32)(int32)ch0;
    IISFIF = (uint32)(int32)ch1;
}

void iis_getSample(int16* ch0, int16* ch1) {
    while ((IISFCON & IISFCON_RX_COUNT_MASK) < RX_FIFO_PAIR_LEVEL) {
    }
    *ch0 = (int16)IISFIF;
    *ch1 = (int16)IISFIF;
}

// BDMA0 from buffer to the FIFO, then the interface in transmit mode.
static void iis_play_dma(int16* buffer, uint32 length, uint8 loop) {
    iis_wait_stopped();
    BDISRC0 = (uint32)buffer | BDMA_HALFWORD | BDMA_INCREMENT;
    BDIDES0 = BDMA_IISFIF | BDMA_TO_PERIPHERAL | BDMA_FIXED;
    BDCON0 = 0;
    BDICNT0 = (length & BDICNT_COUNT_MASK) | BDICNT_IIS;
    BDICNT0 = BDICNT0 | BDICNT_ENABLE;
    if (loop) {
        BDICNT0 |= BDICNT_AUTO_RELOAD;
        BDICNT0 &= ~BDICNT_INT_MASK;
    } else {
        BDICNT0 &= ~BDICNT_AUTO_RELOAD;
        BDICNT0 |= BDICNT_INT_AT_END;
    }
    IISMOD = (IISMOD & ~IISMOD_MODE_MASK) | IISMOD_TX;
    IISCON |= IISCON_ENABLE;
}

void iis_play(int16* buffer, uint32 length, uint8 loop) {
    uint32 i;

    if (iomode == IIS_POLLING) {
        for (i = 0; i + 1 < length / 2; i += 2) {
            iis_putSample(buffer[i], buffer[i + 1]);
        }
    } else if (iomode == IIS_DMA) {
        iis_play_dma(buffer, length, loop);
    }
}

// BDMA0 from the FIFO into buffer, interrupt at the end, then the interface
// in receive mode.
static void iis_rec_dma(int16* buffer, uint32 length) {
    iis_wait_stopped();
    BDISRC0 = BDMA_IISFIF | BDMA_HALFWORD | BDMA_FIXED;
    BDIDES0 = (uint32)buffer | BDMA_FROM_PERIPHERAL | BDMA_INCREMENT;
    BDCON0 = 0;
    BDICNT0 = (length & BDICNT_COUNT_MASK) | BDICNT_IIS | BDICNT_INT_AT_END;
    BDICNT0 |= BDICNT_ENABLE;
    IISMOD = (IISMOD & ~IISMOD_MODE_MASK) | IISMOD_RX;
    IISCON |= IISCON_ENABLE;
}

void iis_rec(int16* buffer, uint32 length) {
    uint32 i;
    int16 ch0, ch1;

    if (iomode == IIS_POLLING) {
        for (i = 0; i + 1 < length / 2; i += 2) {
            iis_getSample(&ch0, &ch1);
            buffer[i] = ch0;
            buffer[i + 1] = ch1;
        }
    } else if (iomode == IIS_DMA) {
        iis_rec_dma(buffer, length);
    }
}

void iis_pause() { IISCON &= ~IISCON_ENABLE; }

void iis_continue() { IISCON |= IISCON_ENABLE; }

uint8 iis_status() { return (uint8)(IISCON & IISCON_ENABLE); }

// The first "data" from the file's first byte on, with its four size bytes
// inside the music's window; null when there is none.
static const uint8* iis_find_data(const uint8* p) {
    for (; (uint32)p + 8 <= MAP_MUSIC_END; p++) {
        if (p[0] == 'd' && p[1] == 'a' && p[2] == 't' && p[3] == 'a') {
            return p;
        }
    }
    return NULL;
}

void iis_playWawFile(int16* wav, uint8 loop) {
    const uint8* p = iis_find_data((const uint8*)wav);
    uint32 size;

    if (p == NULL) {
        return;
    }
    p += 4;
    size = (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
    p += 4;
    iis_play((int16*)p, size, loop);
}
