// Sound as the album's music holds it: 16-bit stereo frames at the rate the
// board plays, 31250 frames a second (the codec's clock of 8 MHz at 256 fs).
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

constexpr int kMusicRate = 31250;  // frames per second

struct StereoPcm {
    std::vector<std::int16_t> samples;  // left, right, left, right, ...
    std::size_t frames() const { return samples.size() / 2; }
};

}  // namespace tools
