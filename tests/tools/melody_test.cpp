// The built-in music: it fits the board's music window and the music DMA's
// count, loops without a click, and is what the test album plays.
#include "melody/melody.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/album_files.h"
#include "formats/bytes.h"
#include "formats/wav.h"

namespace {

TEST(Melody, FitsTheMusicWindowAndTheDmaCount) {
    const std::vector<std::uint8_t> file = tools::wavFile(tools::melody::render());
    EXPECT_LE(file.size(), tools::AlbumFiles::music().capacity);
    EXPECT_LT(file.size() - tools::kWavHeaderSize, 0x100000u);  // the count's 20 bits

    tools::StereoPcm pcm;
    std::string error;
    ASSERT_TRUE(tools::parseWav(file, pcm, error)) << error;
    EXPECT_EQ(pcm.frames(), static_cast<std::size_t>(tools::melody::kFrames));
}

TEST(Melody, LoopsFromSilenceToSilence) {
    const tools::StereoPcm pcm = tools::melody::render();
    const std::vector<std::int16_t>& s = pcm.samples;
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[s.size() - 2], 0);
    EXPECT_EQ(s.back(), 0);

    // It is music, not silence: loud enough, without clipping.
    int peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 10000);
    EXPECT_LT(peak, 32767);
}

TEST(Melody, IsTheTestAlbumsMusic) {
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(tools::readFile(std::string(ALBUM_TEST_ALBUM_DIR) + "/music.wav", file, error)) << error;
    EXPECT_EQ(file, tools::wavFile(tools::melody::render()));
}

}  // namespace
