// The album's built-in music: the opening phrase of the "Ode to Joy"
// (Beethoven's Ninth Symphony, 1824; public domain), a lead voice over a
// bass line, synthesised as 16-bit stereo at the board's 31250 Hz.
//
// Sixteen beats at 120 beats a minute: 8 s, 250000 frames, a WAV file of
// 1000044 bytes, which fits the music window (0x0c704fb0 up to the stacks at
// 0x0c7fc000, 1011792 bytes) and the 20-bit count of the music's DMA.
//
// The phrase ends on the dominant and leads back into its first note, so it
// loops.  Every note fades in over its first milliseconds and out to zero by
// the end of its slot, and no note sounds over the end of the phrase: the
// first and the last frame are silent and the loop has no click.
//
// Only additions and multiplications of doubles make the sound (no library
// functions), so one build gives the same bytes on every machine.
#pragma once

#include "formats/pcm.h"

namespace tools::melody {

constexpr int kBeats = 16;
constexpr int kFramesPerBeat = kMusicRate / 2;  // 120 beats a minute
constexpr int kFrames = kBeats * kFramesPerBeat;

StereoPcm render();

}  // namespace tools::melody
