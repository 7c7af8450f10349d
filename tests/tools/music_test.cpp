// album-pack's music: resampled to the board's rate, cut to its window with
// a loop point free of a step, short music kept whole, and unreadable files
// refused with the reason.
#include "music.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "pack_fixtures.h"

namespace pack {
namespace {

using namespace pack::test;

std::vector<float> tones(int rate, double seconds, double left, double right) {
    std::vector<float> s;
    const int frames = static_cast<int>(rate * seconds);
    for (int i = 0; i < frames; ++i) {
        s.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * left * i / rate)));
        s.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * right * i / rate)));
    }
    return s;
}

int largestStep(const std::vector<std::int16_t>& s, int channel) {
    int step = 0;
    for (std::size_t i = 2 + channel; i < s.size(); i += 2) step = std::max(step, std::abs(s[i] - s[i - 2]));
    return step;
}

TEST(AlbumPackMusic, LongMusicIsResampledAndCutWithASmoothLoopPoint) {
    tests::ScratchDir dir;
    wav(dir.dir() / "long.wav", 44100, 2, tones(44100, 10.0, 440.0, 330.0));
    Music music;
    std::string error;
    ASSERT_TRUE(loadMusic((dir.dir() / "long.wav").string(), music, error)) << error;
    const std::vector<std::int16_t>& s = music.pcm.samples;
    EXPECT_EQ(music.pcm.frames(), kMaxFrames);

    // The pitch survives the resampling: 440 Hz crosses zero upwards 440
    // times a second, after the crossfade.
    int rises = 0;
    for (std::size_t i = 2 * kCrossfade + 2; i < 2 * (kCrossfade + tools::kMusicRate); i += 2)
        rises += s[i - 2] < 0 && s[i] >= 0;
    EXPECT_NEAR(rises, 440, 1);

    // From the last frame back to the first, no step larger than the music's
    // own (a plain cut would jump by up to the whole amplitude).
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const int loopStep = std::abs(s[c] - s[s.size() - 2 + c]);
        EXPECT_LE(loopStep, largestStep(s, c) * 11 / 10);
    }
    EXPECT_NE(music.description.find("ms crossfade at the loop point"), std::string::npos) << music.description;
    // The person is told, with why and what to do.
    EXPECT_EQ(music.warning,
              "the music lasts 10.00 s, but the board's memory holds 8.09 s of it at the album's 31250 Hz (988 KiB of "
              "RAM for 16-bit stereo), so the first 8.09 s are packed and loop with a 50 ms crossfade; to choose "
              "what plays, cut the music to the part you want (8.09 s at most) before packing it");
}

TEST(AlbumPackMusic, ShortMonoMusicIsKeptWholeOnBothChannelsFromSilenceToSilence) {
    tests::ScratchDir dir;
    wav(dir.dir() / "short.wav", tools::kMusicRate, 1,
        std::vector<float>(tools::kMusicRate, 0.5f));  // a step at each end
    Music music;
    std::string error;
    ASSERT_TRUE(loadMusic((dir.dir() / "short.wav").string(), music, error)) << error;
    const std::vector<std::int16_t>& s = music.pcm.samples;
    ASSERT_EQ(music.pcm.frames(), static_cast<std::size_t>(tools::kMusicRate));
    for (std::size_t i = 0; i < s.size(); i += 2) ASSERT_EQ(s[i], s[i + 1]) << i;
    EXPECT_EQ(s.front(), 0);
    EXPECT_LT(std::abs(s.back()), 200);
    EXPECT_NEAR(s[s.size() / 2], 16384, 2);
    EXPECT_LE(largestStep(s, 0), 16384 / static_cast<int>(kEdgeFade) + 1);
    EXPECT_EQ(music.warning, "");
}

TEST(AlbumPackMusic, UnreadableFilesAreRefusedWithTheReason) {
    tests::ScratchDir dir;
    writeBytes(dir.dir() / "notes.wav", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    wav(dir.dir() / "empty.wav", 44100, 2, {});
    ASSERT_EQ(mkfifo((dir.dir() / "fifo.wav").c_str(), 0600), 0);  // no writer: opening it would wait for ever
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"notes.wav", "not a sound file album-pack reads"}, Case{"empty.wav", "no sound in it"},
                          Case{"absent.flac", "no such file or folder"},
                          Case{"fifo.wav", "not a regular file (a pipe, device or socket)"}}) {
        SCOPED_TRACE(c.file);
        Music music;
        std::string error;
        EXPECT_FALSE(loadMusic((dir.dir() / c.file).string(), music, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A sound file cut in half would play half without a word: libsndfile
// takes a WAV's or an AIFF's length from what is there.  A WAV written to
// a pipe, its sizes unknown (all ones), is whole.
TEST(AlbumPackMusic, AFileCutShortIsRefusedInEveryFormat) {
    tests::ScratchDir dir;
    const struct {
        const char* name;
        int format;
        const char* reason;
    } formats[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "cut short: the file ends before the size its header gives"},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "cut short: the file ends before the size its header gives"},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         "cut short: the file holds less than the 4.00 s its header gives"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        wav(dir.dir() / f.name, 44100, 2, tones(44100, 4.0, 440.0, 330.0), f.format);
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tools::readFile(dir.dir() / f.name, bytes, error));
        Music music;
        ASSERT_TRUE(loadMusic((dir.dir() / f.name).string(), music, error)) << error;
        bytes.resize(bytes.size() / 2);
        writeBytes(dir.dir() / f.name, bytes);
        EXPECT_FALSE(loadMusic((dir.dir() / f.name).string(), music, error));
        EXPECT_EQ(error, f.reason);
    }

    wav(dir.dir() / "piped.wav", 44100, 2, tones(44100, 1.0, 440.0, 330.0));
    std::vector<std::uint8_t> piped;
    std::string error;
    ASSERT_TRUE(tools::readFile(dir.dir() / "piped.wav", piped, error));
    for (std::size_t at : {std::size_t{4}, std::size_t{40}})
        std::fill_n(piped.begin() + static_cast<long>(at), 4, 0xff);
    writeBytes(dir.dir() / "piped.wav", piped);
    Music music;
    ASSERT_TRUE(loadMusic((dir.dir() / "piped.wav").string(), music, error)) << error;
    EXPECT_EQ(music.pcm.frames(), static_cast<std::size_t>(tools::kMusicRate));
}

}  // namespace
}  // namespace pack
