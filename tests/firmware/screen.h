// Host-side pictures of the display for the firmware's drawing tests: the
// framebuffer decoded into one gray code per pixel, expected pictures built
// from rectangles and glyphs, and a comparison that names the first
// differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "harness/firmware.h"

namespace emu::screen {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr std::uint32_t kBufferSize = kWidth * kHeight / 2;
constexpr std::uint8_t kWhite = 0x0, kLightGray = 0x5, kDarkGray = 0xa, kBlack = 0xf;

struct Screen {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight, kWhite);

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }

    // Pixels x0..x1, y0..y1 inclusive; the parts off the screen are dropped.
    Screen& fill(int x0, int y0, int x1, int y1, std::uint8_t c) {
        for (int y = std::max(y0, 0); y <= std::min(y1, kHeight - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, kWidth - 1); ++x) at(x, y) = c;
        return *this;
    }
    // An opaque character cell: the 16 rows of `glyph`, each font pixel a
    // scale x scale block.
    Screen& glyph(int x, int y, const std::uint8_t* rows, std::uint8_t c, int scale = 1) {
        for (int r = 0; r < 16 * scale; ++r)
            for (int k = 0; k < 8 * scale; ++k)
                fill(x + k, y + r, x + k, y + r, (rows[r / scale] & (0x80 >> (k / scale))) ? c : kWhite);
        return *this;
    }

    // The framebuffer's bytes decoded: byte y * 160 + x / 2, high nibble first.
    static Screen decode(const std::vector<std::uint8_t>& bytes) {
        Screen s;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t b = bytes[static_cast<std::size_t>(y) * (kWidth / 2) + x / 2];
                s.at(x, y) = x % 2 ? b & 0xf : b >> 4;
            }
        return s;
    }
};

// Equal pictures, or the first differing pixel and the number of others.
inline ::testing::AssertionResult same(const Screen& actual, const Screen& expected) {
    int differing = 0, firstX = 0, firstY = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (actual.at(x, y) != expected.at(x, y) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << differing << " pixels differ, the first at (" << firstX << ", " << firstY
        << "): " << int{actual.at(firstX, firstY)} << " instead of " << int{expected.at(firstX, firstY)};
    return ::testing::AssertionFailure() << out.str();
}

// A firmware with the display module, shared by the drawing and text tests
// (each test sets the framebuffer it starts from).
class Display : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fw = new Firmware(); }
    static void TearDownTestSuite() {
        delete fw;
        fw = nullptr;
    }
    void SetUp() override { fill(0x00); }

    static void call(const char* function, const std::vector<Arg>& args = {}) {
        ASSERT_TRUE(fw->call(function, args).returned) << function;
    }
    static std::uint32_t buffer() { return fw->address("lcd_buffer"); }
    // Every byte of the framebuffer set to `b` from the host.
    static void fill(std::uint8_t b) { fw->writeBytes(buffer(), std::vector<std::uint8_t>(kBufferSize, b)); }
    static Screen shown() { return Screen::decode(fw->readBytes(buffer(), kBufferSize)); }
    // The glyph of code ch in the firmware's font table.
    static const std::uint8_t* glyphOf(unsigned char ch) {
        static std::vector<std::uint8_t> font = fw->symbolBytes("font");
        return &font[ch * 16u];
    }

    // The bytes just past the framebuffer (other modules' data), set to a
    // pattern that a stray write would change, and restored by guardIntact.
    static constexpr std::uint32_t kGuard = 160;
    void armGuard() {
        saved_ = fw->readBytes(buffer() + kBufferSize, kGuard);
        fw->writeBytes(buffer() + kBufferSize, std::vector<std::uint8_t>(kGuard, 0xa5));
    }
    ::testing::AssertionResult guardIntact() {
        std::vector<std::uint8_t> now = fw->readBytes(buffer() + kBufferSize, kGuard);
        fw->writeBytes(buffer() + kBufferSize, saved_);
        for (std::uint32_t i = 0; i < kGuard; ++i)
            if (now[i] != 0xa5) return ::testing::AssertionFailure() << "byte " << i << " past the buffer written";
        return ::testing::AssertionSuccess();
    }

    inline static Firmware* fw = nullptr;

private:
    std::vector<std::uint8_t> saved_;
};

}  // namespace emu::screen
