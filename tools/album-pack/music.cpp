#include "music.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "album_map.h"
#include "formats/bytes.h"
#include "formats/wav.h"

namespace pack {

// The music window less the header, in whole frames; the DMA's 20-bit byte
// count is no limit, the window being smaller.
const std::size_t kMaxFrames = (MAP_MUSIC_END - MAP_MUSIC_FILE - tools::kWavHeaderSize) / 4;
static_assert(MAP_MUSIC_END - MAP_MUSIC_FILE < 0x100000, "the music's DMA counts 20 bits of bytes");

namespace {

std::string seconds(std::size_t frames, double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(frames) / rate);
    return text;
}

std::int16_t toSample(float v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

tools::StereoPcm loopable(std::vector<float> stereo, std::string& note) {
    const std::size_t frames = stereo.size() / 2;
    std::size_t keep = frames;
    if (frames <= kMaxFrames) {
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
        const std::size_t fade = std::min(kCrossfade, frames - keep);
        for (std::size_t i = 0; i < fade; ++i) {
            const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
            const auto in = static_cast<float>(std::sin(t * M_PI / 2)),
                       out = static_cast<float>(std::cos(t * M_PI / 2));
            for (int c = 0; c < 2; ++c) stereo[2 * i + c] = stereo[2 * i + c] * in + stereo[2 * (keep + i) + c] * out;
        }
        note = "first " + seconds(keep, tools::kMusicRate) + " kept, " +
               std::to_string(fade * 1000 / tools::kMusicRate) + " ms crossfade at the loop point";
    }
    tools::StereoPcm pcm;
    pcm.samples.resize(2 * keep);
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = toSample(stereo[i]);
    return pcm;
}

bool loadMusic(const std::string& path, Music& music, std::string& error) {
    const int fd = tools::openRegularFile(path, error);
    if (fd < 0) return false;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE), sf_close);
    if (!file) {
        error = std::string("not a sound file album-pack reads: ") + sf_strerror(nullptr);
        return false;
    }
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) {
        error = "no sound in it";
        return false;
    }
    // Enough of the music for the window and the crossfade, at the file's rate.
    const double ratio = static_cast<double>(tools::kMusicRate) / info.samplerate;
    const auto wanted = static_cast<sf_count_t>(std::ceil((kMaxFrames + kCrossfade + 64) / ratio));
    const sf_count_t frames = std::min<sf_count_t>(info.frames, wanted);
    std::vector<float> all(static_cast<std::size_t>(frames) * info.channels);
    const sf_count_t got = sf_readf_float(file.get(), all.data(), frames);
    if (got <= 0) {
        error = std::string("cannot read the sound: ") + sf_strerror(file.get());
        return false;
    }
    std::vector<float> stereo(static_cast<std::size_t>(got) * 2);
    for (sf_count_t i = 0; i < got; ++i) {
        stereo[2 * i] = all[i * info.channels];
        stereo[2 * i + 1] = all[i * info.channels + (info.channels > 1 ? 1 : 0)];
    }
    if (info.samplerate != tools::kMusicRate) {
        std::vector<float> out(static_cast<std::size_t>(std::ceil(got * ratio)) * 2 + 2);
        SRC_DATA src{};
        src.data_in = stereo.data();
        src.input_frames = static_cast<long>(got);
        src.data_out = out.data();
        src.output_frames = static_cast<long>(out.size() / 2);
        src.src_ratio = ratio;
        if (int e = src_simple(&src, SRC_SINC_BEST_QUALITY, 2)) {
            error = std::string("cannot resample: ") + src_strerror(e);
            return false;
        }
        out.resize(static_cast<std::size_t>(src.output_frames_gen) * 2);
        stereo = std::move(out);
    }
    if (stereo.empty()) {
        error = "no sound in it";
        return false;
    }
    std::string note;
    music.pcm = loopable(std::move(stereo), note);
    music.description = std::to_string(info.samplerate) + " Hz, " + std::to_string(info.channels) + " channel" +
                        (info.channels == 1 ? "" : "s") + ", " +
                        seconds(static_cast<std::size_t>(info.frames), info.samplerate) + "; " + note;
    return true;
}

tools::StereoPcm silence() {
    tools::StereoPcm pcm;
    pcm.samples.assign(2 * tools::kMusicRate, 0);
    return pcm;
}

}  // namespace pack
