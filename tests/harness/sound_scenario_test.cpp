// The album's music as scenarios and recordings see it: the sound
// expectations, the volume set over L3, and the WAV file of --audio-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "harness/album/auto_calibrator.h"
#include "harness/recorders.h"
#include "harness/scenario_runner.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

// Runs the album's music through scenario scripts and through the recorders, and compares both
// with what the emulated codec puts out. Each test has its own session; run() builds a new runner
// for each script, but the session and its virtual time carry on, so the order of scripts in one
// test matters. record() listens at the codec while the recorders write a WAV file, which gives
// the file tests a second copy of the same sound to compare with.
class AlbumSound : public ::testing::Test {
protected:
    // The limit counts from the session's present time, so a second script in one test gets 60
    // virtual seconds of its own.
    ScenarioRunner::Status run(const std::string& text) {
        runner.emplace(session, parseScenario(text, "sound.txt"));
        return runner->advance(session.now() + seconds(60));
    }

    // Declared first, because the calibrator is built from its board; members are destroyed in
    // reverse order, so the session outlives the other two.
    Session session;
    AutoCalibrator finger{session.board()};  // past the touchscreen's calibration
    // Empty until run() is called, so message() may only be read after it.
    std::optional<ScenarioRunner> runner;
};

TEST_F(AlbumSound, SilentUntilTheMusicStartsThenSoundAtVolume32) {
    EXPECT_EQ(run("expect silence\n"
                  "expect sound within 10\n"
                  "expect volume 32\n"
                  "wait 2\n"
                  "expect sound\n"
                  "quit"),
              ScenarioRunner::Status::Quit)
        << runner->message();
    // The register counts down from 63: volume 32 gives 63 - 32 = 31, which is 0x1f.
    EXPECT_EQ(session.board().codec().volume(), 0x1f);
}

TEST_F(AlbumSound, FailedExpectationsSayWhatTheCodecDoes) {
    // The three scripts share one session: this one looks before the music starts, the next waits
    // for it, and the last finds the volume still at 32.
    EXPECT_EQ(run("expect sound within 100ms"), ScenarioRunner::Status::Failed);
    EXPECT_NE(runner->message().find("expected sound; the codec has put out none"), std::string::npos)
        << runner->message();
    EXPECT_EQ(run("expect sound within 10\nexpect silence"), ScenarioRunner::Status::Failed);
    EXPECT_NE(runner->message().find("expected silence; the codec puts out sound"), std::string::npos);
    EXPECT_EQ(run("expect volume 10"), ScenarioRunner::Status::Failed);
    EXPECT_NE(runner->message().find("expected volume 10 (codec volume register 53); the codec has register 31 "
                                     "(volume 32)"),
              std::string::npos)
        << runner->message();
}

TEST_F(AlbumSound, BadVolumeIsAParseError) {
    // 63 - 64 would fall below zero, so the parser refuses the value before a runner exists.
    EXPECT_THROW(parseScenario("expect volume 64", "bad.txt"), ScenarioError);
}

// memcpy allows any alignment. The caller makes sure that at + 4 lies within the file.
std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The WAV file of 12 s from reset, and what the codec put out meanwhile.
struct Recording {
    std::vector<char> file;
    // Left and right samples in turn, two entries a frame.
    std::vector<std::int16_t> heard;
};

Recording record(Session& session, bool normalize) {
    const tests::ScratchDir scratch;
    const std::string path = scratch.path("music.wav");
    Recording r;
    // n counts frames, so s holds 2 * n samples.
    session.board().codec().addOutputListener(
        [&](const std::int16_t* s, std::size_t n, double) { r.heard.insert(r.heard.end(), s, s + 2 * n); });
    {
        // The inner block finishes and destroys the recorders before the file is read back.
        RecordOptions o;
        o.audioFile = path;
        o.audioNormalize = normalize;
        Recorders recorders(session, o);
        EXPECT_TRUE(session.runUntil(seconds(12)));  // the music starts once the album is loaded
        recorders.finish(session.now());
        EXPECT_FALSE(recorders.failed()) << recorders.failure();
    }
    std::ifstream in(path, std::ios::binary);
    // Read into memory here, because the scratch folder is removed on return.
    r.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

TEST_F(AlbumSound, AudioFileHoldsTheCodecOutput) {
    const Recording r = record(session, false);
    const std::vector<char>& file = r.file;
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(std::string(file.data(), 4), "RIFF");
    EXPECT_EQ(std::string(file.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 24), 31250u);
    EXPECT_EQ(std::string(file.data() + 36, 4), "data");
    // These sizes must agree first: the memcmp below reads that many bytes from both buffers.
    ASSERT_EQ(le32(file, 40), file.size() - 44);
    ASSERT_EQ(le32(file, 40), r.heard.size() * 2);
    EXPECT_EQ(std::memcmp(file.data() + 44, r.heard.data(), r.heard.size() * 2), 0);
    // Both channels are counted, so one second is 62500 entries.
    EXPECT_GT(r.heard.size(), 2 * 31250u) << "more than a second of music";
}

// Normalised, the file holds the same sound scaled so that its loudest
// sample is at full scale; what the codec put out is not touched.
TEST_F(AlbumSound, ANormalisedAudioFileIsTheSameSoundAtFullScale) {
    const Recording r = record(session, true);
    ASSERT_EQ(r.file.size(), 44 + r.heard.size() * 2);
    int peak = 0;
    for (std::int16_t s : r.heard) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The peak is the divisor below, so silence must end the test here.
    ASSERT_GT(peak, 0);
    ASSERT_LT(peak, 1000) << "the album's default volume is far below full scale";
    std::vector<std::int16_t> written(r.heard.size());
    std::memcpy(written.data(), r.file.data() + 44, r.file.size() - 44);
    int writtenPeak = 0;
    for (std::size_t i = 0; i < r.heard.size(); ++i) {
        writtenPeak = std::max(writtenPeak, std::abs(static_cast<int>(written[i])));
        // With a peak of 500, a sample of 250 scales to 16383.5; rounding either way stays within
        // 0.5.
        EXPECT_NEAR(written[i], r.heard[i] * 32767.0 / peak, 0.5) << i;
        // One wrong scale would otherwise report a failure for nearly every sample.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(writtenPeak, 32767);
}

}  // namespace
}  // namespace emu
