// Bridge DMA channel 0 (BDMA0), which moves samples between RAM and the IIS
// FIFO without the processor.
#ifndef DMA_H
#define DMA_H

#include "common_types.h"

// Clears the channel's control, source, destination and count registers.
void bdma0_init();
// Installs isr for the channel's interrupt and unmasks it; bdma0_close masks
// it and puts the dummy handler back (handler convention of system.h).
void bdma0_open(void (*isr)());
void bdma0_close();

#endif  // DMA_H
