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

// Master, IIS format, 16 bits per channel, 256 fs codec clock, 32 fs bit
// clock (master, IIS and 256 fs are the fields' 0 values).
static constexpr uint32 IISMOD_FORMAT = IISMOD_16BIT | IISMOD_SCLK_32FS;
// Both prescalers divide MCLK by 8: an 8 MHz codec clock at 64 MHz.
static constexpr uint32 IISPSR_DIV8 = (7 << IISPSR_A_SHIFT) | (7 << IISPSR_B_SHIFT);

// FIFO levels at which polling waits (entries of 16 bits).
static constexpr uint32 TX_FIFO_ROOM_LEVEL = 6;  // at most 6 held: room for a pair
static constexpr uint32 RX_FIFO_PAIR_LEVEL = 2;

// BDMA0 set-ups: half-words from RAM (incremented) to IISFIF (fixed), and
// back; the IIS as request source, one unit per request.
static constexpr uint32 BDMA_PLAY_SOURCE = (DST_HALF_WORD << DISRC_DST_SHIFT) | (DAL_INCREMENT << DAL_SHIFT);
static constexpr uint32 BDMA_PLAY_DESTINATION =
    (BDIDES_TDM_M2IO << DIDES_OPT_SHIFT) | (DAL_FIXED << DAL_SHIFT) | IISFIF_ADDR;
static constexpr uint32 BDMA_REC_SOURCE = (DST_HALF_WORD << DISRC_DST_SHIFT) | (DAL_FIXED << DAL_SHIFT) | IISFIF_ADDR;
static constexpr uint32 BDMA_REC_DESTINATION = (BDIDES_TDM_IO2M << DIDES_OPT_SHIFT) | (DAL_INCREMENT << DAL_SHIFT);
static constexpr uint32 BDICNT_IIS = (BDICNT_QSC_IIS << DICNT_QSC_SHIFT) | (DICNT_TMD_UNIT << DICNT_TMD_SHIFT);
static constexpr uint32 BDICNT_INT_AT_END = DICNT_INTS_TC << DICNT_INTS_SHIFT;

// The mode given to iis_init: IIS_DMA, IIS_POLLING, or anything else (then
// play and record do nothing).
static uint8 iomode;

// Waits until no transfer runs: the interface is stopped.
static void iis_wait_stopped() {
    while (IISCON & IISCON_EN) {
    }
}

// End of a counted DMA transfer: the interface stops, which lets the next
// transfer start.
static __attribute__((interrupt("IRQ"))) void isr_bdma0() {
    IISCON &= ~IISCON_EN;
    I_ISPC = BIT_BDMA0;
}

void iis_init(uint8 mode) {
    iomode = mode;
    if (mode == IIS_POLLING) {
        IISPSR = IISPSR_DIV8;
        IISMOD = (IISMOD_MODE_RXTX << IISMOD_MODE_SHIFT) | IISMOD_FORMAT;
        IISFCON = IISFCON_TX_EN | IISFCON_RX_EN;
        IISCON = IISCON_PSR_EN | IISCON_EN;
    } else if (mode == IIS_DMA) {
        IISPSR = IISPSR_DIV8;
        IISMOD = IISMOD_FORMAT;
        IISFCON = IISFCON_TX_DMA | IISFCON_RX_DMA | IISFCON_TX_EN | IISFCON_RX_EN;
        IISCON = IISCON_TX_DMA | IISCON_RX_DMA | IISCON_PSR_EN;
        bdma0_init();
        bdma0_open(isr_bdma0);
    }
}

// Each sample is written as a word holding it sign-extended.
void iis_putSample(int16 ch0, int16 ch1) {
    while (((IISFCON & IISFCON_TX_COUNT_MASK) >> IISFCON_TX_COUNT_SHIFT) > TX_FIFO_ROOM_LEVEL) {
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
    BDISRC0 = (uint32)buffer | BDMA_PLAY_SOURCE;
    BDIDES0 = BDMA_PLAY_DESTINATION;
    BDCON0 = 0;
    BDICNT0 = (length & DICNT_ICNT_MASK) | BDICNT_IIS;
    BDICNT0 = BDICNT0 | DICNT_EN;
    if (loop) {
        BDICNT0 |= DICNT_AUTO_RELOAD;
        BDICNT0 &= ~DICNT_INTS_MASK;
    } else {
        BDICNT0 &= ~DICNT_AUTO_RELOAD;
        BDICNT0 |= BDICNT_INT_AT_END;
    }
    IISMOD = (IISMOD & ~IISMOD_MODE_MASK) | (IISMOD_MODE_TX << IISMOD_MODE_SHIFT);
    IISCON |= IISCON_EN;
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
    BDISRC0 = BDMA_REC_SOURCE;
    BDIDES0 = (uint32)buffer | BDMA_REC_DESTINATION;
    BDCON0 = 0;
    BDICNT0 = (length & DICNT_ICNT_MASK) | BDICNT_IIS | BDICNT_INT_AT_END;
    BDICNT0 |= DICNT_EN;
    IISMOD = (IISMOD & ~IISMOD_MODE_MASK) | (IISMOD_MODE_RX << IISMOD_MODE_SHIFT);
    IISCON |= IISCON_EN;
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

void iis_pause() { IISCON &= ~IISCON_EN; }

void iis_continue() { IISCON |= IISCON_EN; }

uint8 iis_status() { return (uint8)(IISCON & IISCON_EN); }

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
