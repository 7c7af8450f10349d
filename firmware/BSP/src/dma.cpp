// Bridge DMA channel 0: its reset to a known state and its interrupt slot.
// The transfers themselves are set up by the IIS driver, which owns the
// channel.
#include "dma.h"

#include "common_types.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"

void bdma0_init() {
    BDCON0 = 0;
    BDISRC0 = 0;
    BDIDES0 = 0;
    BDICNT0 = 0;
}

void bdma0_open(void (*isr)()) { isr_install(&pISR_BDMA0, BIT_BDMA0, isr); }

void bdma0_close() { isr_remove(&pISR_BDMA0, BIT_BDMA0, isr_BDMA0_dummy); }
