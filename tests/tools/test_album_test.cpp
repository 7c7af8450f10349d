// The test album's photos: each number stands on a white panel with a white
// margin all round, the margin above it included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/file_bytes.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kBarTop = kHeight - 16;  // the bar of the sixteen levels below
constexpr int kDot = 16;               // pixels per dot of the digits' font

// File value (0 black .. 15 white) of pixel (x, y) of a 4-bit BMP stored
// bottom row first.
int pixel(const std::vector<std::uint8_t>& bmp, int x, int y) {
    const std::uint32_t data = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | bmp[13] << 24;
    const std::uint8_t byte = bmp[data + (kHeight - 1 - y) * (kWidth / 2) + x / 2];
    return x % 2 ? byte & 0xf : byte >> 4;
}

// The first row above the bar with a pixel of `value`, or -1.
int firstRowWith(const std::vector<std::uint8_t>& bmp, int value) {
    for (int y = 0; y < kBarTop; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixel(bmp, x, y) == value) return y;
    return -1;
}

// The background uses neither black nor white, so the first white row is
// the panel's top and the first black one the number's.
TEST(TestAlbum, EachNumberHasAWhiteMarginOfOneDotAbove) {
    for (int i = 0; i < 14; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/photo%02d.bmp", i);
        const auto bmp = emu::readFileBytes(ALBUM_TEST_ALBUM_DIR + std::string(name), 1 << 20);
        ASSERT_EQ(bmp.size(), 118u + kWidth * kHeight / 2) << name;
        const int panelTop = firstRowWith(bmp, 15), numberTop = firstRowWith(bmp, 0);
        ASSERT_GT(panelTop, 0) << name;
        EXPECT_EQ(numberTop - panelTop, kDot) << name;
    }
}

}  // namespace
