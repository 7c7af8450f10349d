// The IIS interface to the codec: 16-bit stereo samples out and in, by
// polling or by BDMA0, and a WAV file in RAM played from its "data" chunk.
// Lengths are in bytes; a buffer holds stereo pairs, left then right.
#ifndef IIS_H
#define IIS_H

#include "common_types.h"

// Transfer modes of iis_init.
inline constexpr uint8 IIS_DMA = 1;
inline constexpr uint8 IIS_POLLING = 2;

// Sets the interface up for mode: 31250 frames/s, IIS format, 16 bits per
// channel. In polling mode it starts at once; in DMA mode it waits for
// iis_play or iis_rec, with BDMA0's interrupt installed.
void iis_init(uint8 mode);
// One stereo pair out or in, waiting on the FIFO (polling mode).
void iis_putSample(int16 ch0, int16 ch1);
void iis_getSample(int16* ch0, int16* ch1);
// Plays length bytes of buffer: in DMA mode it returns at once, and with
// loop non-zero the buffer repeats for ever; in polling mode it returns when
// the last pair is in the FIFO and loop is ignored.
void iis_play(int16* buffer, uint32 length, uint8 loop);
// Records length bytes into buffer (in DMA mode it returns at once).
void iis_rec(int16* buffer, uint32 length);
// Stops the interface, a DMA transfer waiting where it is, and starts it
// again; iis_status is 1 while it runs.
void iis_pause();
void iis_continue();
uint8 iis_status();
// Plays the "data" chunk of the WAV file at wav with iis_play. Only the
// chunk's tag and size are read; its samples must be 16-bit stereo at the
// interface's rate.
void iis_playWawFile(int16* wav, uint8 loop);

#endif  // IIS_H
