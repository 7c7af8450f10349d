// The music fitted to the board's window (music.h), apart from its
// reading, so that the web page's converter (web/wasm) builds it without
// libsndfile and libsamplerate.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "album_map.h"
#include "formats/wav.h"
#include "music.h"

namespace pack {

// The music window less the header, in whole frames; the DMA's 20-bit byte
// count is no limit, the window being smaller.
const std::size_t kMaxFrames = (MAP_MUSIC_END - MAP_MUSIC_FILE - tools::kWavHeaderSize) / 4;
static_assert(MAP_MUSIC_END - MAP_MUSIC_FILE < 0x100000, "the music's DMA counts 20 bits of bytes");

// `rate` must not be zero. The two decimals are rounded: 31250 frames at 31250 Hz give "1.00 s".
std::string secondsText(std::size_t frames, double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

namespace {

// Frames at the board's rate as whole milliseconds, rounded.
std::string millisecondsText(std::size_t frames) {
    // Adding half the rate before the integer division rounds to nearest. The crossfade's 1562
    // frames last 49.98 ms: 1577625 / 31250 gives 50, where plain truncation would give 49.
    return std::to_string((frames * 1000 + tools::kMusicRate / 2) / tools::kMusicRate);
}

// Samples beyond full scale are clamped first, since the cast to 16 bits could not hold them. The
// scale is symmetric: 1.0 becomes 32767 and -1.0 becomes -32767.
std::int16_t toSample(float v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

std::string cutWarning(const std::string& length) {
    const std::string held = secondsText(kMaxFrames, tools::kMusicRate);
    return "the music lasts " + length + ", but the board's memory holds " + held + " of it at the album's " +
           std::to_string(tools::kMusicRate) + " Hz (" + std::to_string((MAP_MUSIC_END - MAP_MUSIC_FILE) / 1024) +
           " KiB of RAM for 16-bit stereo), so the first " + held + " are packed and loop with a " +
           millisecondsText(kCrossfade) + " ms crossfade; to choose what plays, cut the music to the part you want (" +
           held + " at most) before packing it";
}

// `stereo` is interleaved, left then right, and is this function's own copy, so the fades are
// worked into it in place before rounding.
tools::StereoPcm loopable(std::vector<float> stereo, std::string& note) {
    const std::size_t frames = stereo.size() / 2;
    std::size_t keep = frames;
    if (frames <= kMaxFrames) {
        // Half the length at most, so that the two fades never overlap: a clip of 100 frames fades
        // over 50 at each end. With no frames or one, `fade` is 0 and the loop, with its division,
        // is skipped.
        const std::size_t fade = std::min(kEdgeFade, frames / 2);
        for (std::size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            for (int c = 0; c < 2; ++c) {
                stereo[2 * i + c] *= g;
                stereo[2 * (frames - 1 - i) + c] *= g;
            }
        }
        note = "kept whole, 5 ms fades at the ends";
    } else {
        keep = kMaxFrames;
        // Music barely over the limit has a short tail, and the blend shrinks to it. At least one
        // frame lies past the cut here, so `fade` is never 0.
        const std::size_t fade = std::min(kCrossfade, frames - keep);
        for (std::size_t i = 0; i < fade; ++i) {
            // The half keeps t strictly between 0 and 1. The squares of the two weights add up to
            // 1; with a single frame t is 0.5 and both are about 0.707.
            const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
            const auto in = static_cast<float>(std::sin(t * M_PI / 2)),
                       out = static_cast<float>(std::cos(t * M_PI / 2));
            for (int c = 0; c < 2; ++c) stereo[2 * i + c] = stereo[2 * i + c] * in + stereo[2 * (keep + i) + c] * out;
        }
        note = "first " + secondsText(keep, tools::kMusicRate) + " kept, " + millisecondsText(fade) +
               " ms crossfade at the loop point";
    }
    tools::StereoPcm pcm;
    pcm.samples.resize(2 * keep);
    // Only the first `keep` frames are copied; the tail past them has already done its work in the
    // blend.
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = toSample(stereo[i]);
    return pcm;
}

tools::StereoPcm silence() {
    tools::StereoPcm pcm;
    // Two samples for each frame, hence twice the rate for one second.
    pcm.samples.assign(2 * tools::kMusicRate, 0);
    return pcm;
}

}  // namespace pack
