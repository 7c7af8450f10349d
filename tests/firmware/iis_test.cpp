// The IIS and BDMA0 drivers against the chip's models and the codec: what
// reaches the codec's output, sample by sample, and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "album_map.h"
#include "harness/album/auto_calibrator.h"
#include "started_firmware.h"

namespace emu {
namespace {

constexpr int kDma = 1, kPolling = 2;
constexpr int kVolMax = 63;  // 0 dB: the output is the samples themselves
// One slot of the interface at 64 MHz: 1024 MCLK cycles, 16 us; a frame 32 us.
constexpr VirtualTime kFrame = 32 * kPicosPerMicro;
constexpr std::uint32_t kBuffer = kScratch;  // the samples played

class Iis : public ::testing::Test {
protected:
    Iis() : fw(startedFirmware()) {
        call("uda1341ts_init");
        call("uda1341ts_setvol", {kVolMax});
        fw->board().codec().addOutputListener(
            [this](const std::int16_t* s, std::size_t n, double) { out.insert(out.end(), s, s + 2 * n); });
    }
    std::uint32_t call(const char* f, std::vector<Arg> args = {}) {
        CallResult r = fw->call(f, args);
        EXPECT_TRUE(r.returned) << f;
        return r.value;
    }
    // `frames` stereo frames, every sample different, at kBuffer.
    std::vector<std::int16_t> placeRamp(std::uint32_t frames) {
        std::vector<std::int16_t> samples(2 * frames);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(100 + i);
        std::vector<std::uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        fw->writeBytes(kBuffer, bytes);
        return samples;
    }
    void pass(VirtualTime t) {
        fw->idle(t);
        fw->board().codec().update();
    }
    std::uint32_t reg(std::uint32_t address) { return fw->board().bus().read(address, 4); }

    std::unique_ptr<Firmware> fw;
    std::vector<std::int16_t> out;
};

TEST_F(Iis, DmaLoopReplaysTheBufferSeamlesslyAcrossTheReload) {
    const auto ramp = placeRamp(100);
    call("iis_init", {kDma});
    call("iis_play", {kBuffer, 400, 1});
    pass(250 * kFrame);
    ASSERT_GE(out.size(), 2 * 240u);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp[i % ramp.size()]) << "sample " << i;
    EXPECT_EQ(call("iis_status") & 0xff, 1u) << "a loop never stops by itself";
}

TEST_F(Iis, PauseAndContinueResumeAtTheSameSample) {
    const auto ramp = placeRamp(1000);
    call("iis_init", {kDma});
    call("iis_play", {kBuffer, 4000, 1});
    pass(100 * kFrame);
    call("iis_pause");
    EXPECT_EQ(call("iis_status") & 0xff, 0u);
    const std::size_t before = out.size();
    pass(milliseconds(50));
    EXPECT_EQ(out.size(), before) << "nothing reaches the codec while paused";
    call("iis_continue");
    pass(100 * kFrame);
    ASSERT_GT(out.size(), before + 100);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp[i]) << "sample " << i;
}

// The codec's settings apply from the L3 byte that sets them on: frames the
// interface sent before it leave as they were.
TEST_F(Iis, OutputFollowsTheCodecsVolumeMuteAndPower) {
    const auto ramp = placeRamp(100);
    call("iis_init", {kDma});
    call("iis_play", {kBuffer, 400, 1});
    pass(20 * kFrame);
    auto after = [&](const char* f, std::vector<Arg> args, double gain) {
        call(f, args);
        const std::size_t mark = out.size();
        pass(20 * kFrame);
        ASSERT_GT(out.size(), mark + 30) << f;
        for (std::size_t i = mark; i < out.size(); ++i)
            ASSERT_NEAR(out[i], ramp[i % ramp.size()] * gain, 1.0) << f << ", sample " << i;
    };
    after("uda1341ts_setvol", {32}, std::pow(10.0, -30.0 / 20));  // register 0x1f: -30 dB
    after("uda1341ts_mute", {1}, 0);
    after("uda1341ts_mute", {0}, std::pow(10.0, -30.0 / 20));
    after("uda1341ts_off", {1}, 0);  // the DAC
    after("uda1341ts_on", {1}, std::pow(10.0, -30.0 / 20));
    after("uda1341ts_setvol", {0}, 0);  // register 0x3f: silence
}

TEST_F(Iis, SingleTransferEndsWithItsInterruptStoppingTheInterface) {
    placeRamp(100);
    call("iis_init", {kDma});
    const VirtualTime start = fw->now();
    call("iis_play", {kBuffer, 400, 0});
    EXPECT_EQ(call("iis_status") & 0xff, 1u);
    // The last unit moves when the FIFO makes room for it: 200 half-words,
    // 8 of them at the start, the rest one a slot, the last at slot 192.
    pass(95 * kFrame);
    EXPECT_EQ(call("iis_status") & 0xff, 1u);
    pass(2 * kFrame);
    EXPECT_EQ(call("iis_status") & 0xff, 0u) << "isr_bdma0 stopped the interface";
    const VirtualTime end = fw->now();
    EXPECT_LT(end - start, 100 * kFrame);
    const std::size_t played = out.size();
    pass(20 * kFrame);
    EXPECT_EQ(out.size(), played);
    EXPECT_EQ(reg(Bdma::kBase + Bdma::BDCCNT), 0u);
}

// The receive DMA request must be on (IISCON 0x32): without it no request
// reaches BDMA0, the interface never stops and every later transfer waits.
TEST_F(Iis, DmaRecordFillsTheBufferToItsLengthThenLetsAPlayStart) {
    constexpr std::uint32_t kLength = 400;  // 100 frames; the codec records silence
    const std::uint32_t buffer = kBuffer + 0x400;
    fw->writeBytes(buffer, std::vector<std::uint8_t>(kLength + 16, 0x55));
    int handlerRuns = 0;
    const int hook = fw->observe("isr_bdma0", [&](const CallSite&) { ++handlerRuns; });
    call("iis_init", {kDma});
    EXPECT_EQ(reg(emu::Iis::kBase + emu::Iis::IISCON) & 0x3f, 0x32u) << "both DMA requests and the prescaler, stopped";
    call("iis_rec", {buffer, kLength});
    EXPECT_EQ(call("iis_status") & 0xff, 1u);
    // 200 half-words, one a slot from the first slot on: 100 frames, and
    // the last unit moves at the end of the 200th slot.
    pass(99 * kFrame);
    EXPECT_EQ(call("iis_status") & 0xff, 1u);
    EXPECT_EQ(handlerRuns, 0);
    pass(2 * kFrame);
    EXPECT_EQ(call("iis_status") & 0xff, 0u) << "isr_bdma0 stopped the interface";
    EXPECT_EQ(handlerRuns, 1);
    const auto bytes = fw->readBytes(buffer, kLength + 16);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kLength), std::vector<std::uint8_t>(kLength, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kLength, bytes.end()), std::vector<std::uint8_t>(16, 0x55))
        << "nothing past the length";

    const auto ramp = placeRamp(100);
    call("iis_play", {kBuffer, 400, 0});
    EXPECT_EQ(call("iis_status") & 0xff, 1u);
    pass(20 * kFrame);
    ASSERT_GE(out.size(), 2 * 10u);
    const auto first = std::find(out.begin(), out.end(), ramp[0]);
    ASSERT_NE(first, out.end()) << "the play reached the codec";
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.begin() + 20, first));
    EXPECT_EQ(handlerRuns, 1) << "a single play interrupts only at its end";
    fw->remove(hook);
}

// The fault the test above guards against, as the board shows it: with
// IISCON 0x22 the FIFO overruns, a guest error, instead of a silent hang.
TEST_F(Iis, DmaRecordWithoutTheReceiveRequestIsAnOverrun) {
    call("iis_init", {kDma});
    fw->board().bus().write(emu::Iis::kBase + emu::Iis::IISCON, 0x22, 4);
    fw->board().log().expectFault("receive FIFO overrun");
    call("iis_rec", {kBuffer, 400});
    pass(20 * kFrame);
    EXPECT_EQ(call("iis_status") & 0xff, 1u) << "the recording never ends";
    // 40 slots from the start, 8 of them in the FIFO.
    EXPECT_EQ(fw->board().iis().overruns(), 32u);
}

TEST_F(Iis, PollingPlaySendsWholePairsOnly) {
    const auto ramp = placeRamp(8);
    call("iis_init", {kPolling});
    // 30 bytes: seven whole pairs and a lone half-word, which is left out.
    call("iis_play", {kBuffer, 30, 0});
    pass(20 * kFrame);
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 14),
              std::vector<std::int16_t>(ramp.begin(), ramp.begin() + 14));
    for (std::size_t i = 14; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << "nothing after the last pair";
}

TEST_F(Iis, PollingRecordFillsWholePairsOnly) {
    fw->writeBytes(kBuffer, std::vector<std::uint8_t>(32, 0x55));
    call("iis_init", {kPolling});
    call("iis_rec", {kBuffer, 14});  // three pairs and a half
    const auto bytes = fw->readBytes(kBuffer, 16);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12), std::vector<std::uint8_t>(12, 0))
        << "the codec records silence";
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 12, bytes.end()), std::vector<std::uint8_t>(4, 0x55));
}

// A WAV image: a RIFF header, an "info" chunk holding the bytes "data", then
// the real "data" chunk of `frames` frames of the ramp.
std::vector<std::uint8_t> wavWithDataInsideAnotherChunk(std::uint32_t size, std::uint32_t frames) {
    static const char head[] =
        "RIFF....WAVEinfo\x08\x00\x00\x00"
        "data\x04\x00\x00\x00"
        "data";
    std::vector<std::uint8_t> wav(head, head + sizeof head - 1);
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    for (std::uint32_t i = 0; i < 2 * frames; ++i) {
        wav.push_back(static_cast<std::uint8_t>(100 + i));
        wav.push_back(0);
    }
    return wav;
}

TEST_F(Iis, WavFilePlaysFromTheFirstDataTag) {
    // The first "data" lies inside "info": its size field is the next four
    // bytes, 04 00 00 00, and the samples follow them.
    const auto wav = wavWithDataInsideAnotherChunk(40, 10);
    fw->writeBytes(kBuffer, wav);
    call("iis_init", {kDma});
    call("iis_playWawFile", {kBuffer, 0});
    pass(50 * kFrame);
    EXPECT_EQ(reg(Bdma::kBase + Bdma::BDISRC) & 0x0fffffff, kBuffer + 28);
    EXPECT_EQ(reg(Bdma::kBase + Bdma::BDICNT) & 0xfffff, 4u);
}

TEST_F(Iis, WavSizeIsCountedModulo2To20) {
    auto wav = wavWithDataInsideAnotherChunk(0x100010, 0);
    wav[20] = 'x';  // no "data" inside "info" this time
    fw->writeBytes(kBuffer, wav);
    call("iis_init", {kDma});
    call("iis_playWawFile", {kBuffer, 1});
    EXPECT_EQ(reg(Bdma::kBase + Bdma::BDISRC) & 0x0fffffff, kBuffer + 36);
    EXPECT_EQ(reg(Bdma::kBase + Bdma::BDICNT) & 0xfffff, 0x10u);
}

// The samples must start at an even address: half-words from an odd one
// are not what the chip's bus moves, and the board says so.
TEST_F(Iis, WavWhoseSamplesStartAtAnOddAddressIsAGuestError) {
    auto wav = wavWithDataInsideAnotherChunk(0x10, 0);
    wav[20] = 'x';
    fw->writeBytes(kBuffer + 1, wav);
    fw->board().log().expectFault("not aligned to the data size");
    call("iis_init", {kDma});
    call("iis_playWawFile", {kBuffer + 1, 1});
    EXPECT_TRUE(fw->board().log().contains("BDMA0: source or destination not aligned"));
}

TEST_F(Iis, WavWithoutDataInTheMusicWindowPlaysNothing) {
    // "data" only where its size would leave the music's window.
    const std::uint32_t at = MAP_MUSIC_END - 0x100;
    std::vector<std::uint8_t> tail(0x100, 0);
    std::memcpy(tail.data() + 0x100 - 6, "data", 4);
    fw->writeBytes(at, tail);
    call("iis_init", {kDma});
    call("iis_playWawFile", {at, 1});
    EXPECT_EQ(call("iis_status") & 0xff, 0u);
    EXPECT_EQ(reg(Bdma::kBase + Bdma::BDICNT), 0u) << "BDMA0 untouched since bdma0_init";
}

}  // namespace
}  // namespace emu

namespace emu {
namespace {

// The 16-bit samples of a WAV file's "data" chunk.
std::vector<std::int16_t> wavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find("data");
    if (at == std::string::npos) return {};
    std::uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    std::vector<std::int16_t> samples(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
    return samples;
}

TEST(AlbumMusic, PlaysInALoopAtTheVolumeSet) {
    Firmware fw;
    AutoCalibrator finger(fw.board());  // past the touchscreen's calibration
    std::vector<std::int16_t> out;
    fw.board().codec().addOutputListener(
        [&](const std::int16_t* s, std::size_t n, double) { out.insert(out.end(), s, s + 2 * n); });
    fw.run(seconds(20));  // the calibration, the album's 8 s of music and a bit of its repeat
    const Uda1341ts& codec = fw.board().codec();
    EXPECT_EQ(codec.volume(), 0x1f) << "volume 32: 30 dB down";
    ASSERT_TRUE(codec.lastSound());
    EXPECT_GT(*codec.lastSound(), fw.now() - milliseconds(20));

    // The output is the file's samples at -30 dB, from its first on, again
    // and again.
    const auto music = wavSamples(std::string(ALBUM_DEFAULT_ALBUM) + "/music.wav");
    ASSERT_FALSE(music.empty());
    const double gain = std::pow(10.0, -30.0 / 20.0);
    ASSERT_GT(out.size(), music.size() + 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double expected = music[i % music.size()] * gain;
        ASSERT_NEAR(out[i], expected, 1.0) << "sample " << i;
    }
}

}  // namespace
}  // namespace emu
