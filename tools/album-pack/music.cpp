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
    const bool cut = stereo.size() / 2 > kMaxFrames;
    music.pcm = loopable(std::move(stereo), note);
    const std::string length = secondsText(static_cast<std::size_t>(info.frames), info.samplerate);
    music.description = std::to_string(info.samplerate) + " Hz, " + std::to_string(info.channels) + " channel" +
                        (info.channels == 1 ? "" : "s") + ", " + length + "; " + note;
    if (cut) music.warning = cutWarning(length);
    return true;
}

}  // namespace pack
