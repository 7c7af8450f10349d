// The album's music from a sound file: any format libsndfile reads, its
// first two channels (a mono file on both), resampled with libsamplerate's
// best sinc converter to 31250 Hz and rounded to 16 bits.
//
// The board holds kMaxFrames frames (the music window less the WAV header,
// about 8.09 s).  Music that fits is kept whole, with 5 ms fades at both
// ends so that the endless loop starts and ends at silence.  Longer music is
// cut to kMaxFrames, and the kCrossfade frames after the cut are blended
// into its beginning (equal power): the loop runs on from the last kept
// frame into the music that followed it, and fades into the start.
#pragma once

#include <string>

#include "formats/pcm.h"

namespace pack {

struct Music {
    tools::StereoPcm pcm;
    std::string description;  // for the manifest: "44100 Hz, 2 channels, 213.4 s; first 8.09 s kept, ..."
    std::string warning;      // for the person when the music was cut: why, and what to do
};

extern const std::size_t kMaxFrames;
constexpr std::size_t kCrossfade = tools::kMusicRate / 20;  // 50 ms
constexpr std::size_t kEdgeFade = tools::kMusicRate / 200;  // 5 ms

bool loadMusic(const std::string& path, Music& music, std::string& error);

// Fits resampled music to the window as described above.
tools::StereoPcm loopable(std::vector<float> stereo, std::string& note);

// "8.09 s": `frames` at `rate` as seconds, for the manifest.
std::string secondsText(std::size_t frames, double rate);
// Why music of `length` ("213.40 s") was cut, and what to do about it.
std::string cutWarning(const std::string& length);

// One second of silence, for --no-music.
tools::StereoPcm silence();

}  // namespace pack
