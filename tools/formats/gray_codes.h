// A picture in the panel's gray codes: 0 white to 15 black, rows from the
// top, one code a pixel.  On screen (album-sim, its recordings, the contact
// sheet) code c is the 8-bit gray 255 - 17 c.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

struct GrayCodes {
    int width = 0, height = 0;
    std::vector<std::uint8_t> codes;

    GrayCodes() = default;
    GrayCodes(int w, int h) : width(w), height(h), codes(static_cast<std::size_t>(w) * h) {}
    std::uint8_t& at(int x, int y) { return codes[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return codes[static_cast<std::size_t>(y) * width + x]; }
};

constexpr int kGrayCodes = 16;
constexpr std::uint8_t screenGray(std::uint8_t code) { return static_cast<std::uint8_t>(255 - 17 * (code & 0xf)); }

}  // namespace tools
