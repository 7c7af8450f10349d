#include "music.h"

#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "album_map.h"
#include "formats/bytes.h"
#include "formats/wav.h"

namespace pack {

namespace {

// Whether a WAV's or an AIFF's header gives more bytes than the file
// holds: libsndfile takes their length from what is there, so a file cut
// in half would play half without a word.  A size of 0 or all ones marks a
// file written to a pipe, whose length its header does not know.
bool containerCutShort(int fd) {
    std::uint8_t head[12];
    struct stat file {};
    if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) || fstat(fd, &file) != 0) return false;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool form = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!riff && !form) return false;
    const std::uint32_t size = riff ? static_cast<std::uint32_t>(head[4] | head[5] << 8 | head[6] << 16) |
                                          static_cast<std::uint32_t>(head[7]) << 24
                                    : static_cast<std::uint32_t>(head[4]) << 24 |
                                          static_cast<std::uint32_t>(head[5] << 16 | head[6] << 8 | head[7]);
    return size != 0 && size != 0xffffffff && 8 + std::uint64_t{size} > static_cast<std::uint64_t>(file.st_size);
}

// The first `frames` frames of the file, as its first two channels (a mono
// file on both); a FLAC that ends before the length its header gives is cut
// short.
bool readStereo(SNDFILE* file, const SF_INFO& info, sf_count_t frames, std::vector<float>& stereo, std::string& error) {
    std::vector<float> all(static_cast<std::size_t>(frames) * info.channels);
    const sf_count_t got = sf_readf_float(file, all.data(), frames);
    if (got <= 0) {
        error = sf_error(file) ? std::string("cannot read the sound: ") + sf_strerror(file)
                               : "no samples could be read (the file is cut short or corrupt)";
        return false;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && got < frames) {
        error = "cut short: the file holds less than the " +
                secondsText(static_cast<std::size_t>(info.frames), info.samplerate) + " its header gives";
        return false;
    }
    stereo.resize(static_cast<std::size_t>(got) * 2);
    for (sf_count_t i = 0; i < got; ++i) {
        stereo[2 * i] = all[i * info.channels];
        stereo[2 * i + 1] = all[i * info.channels + (info.channels > 1 ? 1 : 0)];
    }
    return true;
}

}  // namespace

bool loadMusic(const std::string& path, Music& music, std::string& error) {
    const int fd = tools::openRegularFile(path, error);
    if (fd < 0) return false;
    if (containerCutShort(fd)) {
        close(fd);
        error = "cut short: the file ends before the size its header gives";
        return false;
    }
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
    std::vector<float> stereo;
    if (!readStereo(file.get(), info, std::min<sf_count_t>(info.frames, wanted), stereo, error)) return false;
    const auto got = static_cast<sf_count_t>(stereo.size() / 2);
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
