/*
 * Turns an image in linear light into the panel's sixteen codes, where 0 is white and 15 black.
 * toGrayCodes picks the method: diffuse measures each pixel's miss in linear light and hands it on
 * to pixels not yet coded, ordered shifts each pixel by a threshold that depends on its position
 * alone, and without dithering the code is simply rounded.
 */
#include "dither.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pack {

namespace {

// Where a share of a pixel's error goes, for a row scanned rightward. dy may be at most 2, as
// diffuse keeps three rows of error.
struct Tap {
    int dx, dy;
    float weight;
};
constexpr std::array<Tap, 4> kFloydSteinberg = {
    {{1, 0, 7 / 16.f}, {-1, 1, 3 / 16.f}, {0, 1, 5 / 16.f}, {1, 1, 1 / 16.f}}};
// The six eighths pass on only 3/4 of the error, whereas the Floyd-Steinberg weights add up to 1.
constexpr std::array<Tap, 6> kAtkinson = {
    {{1, 0, 1 / 8.f}, {2, 0, 1 / 8.f}, {-1, 1, 1 / 8.f}, {0, 1, 1 / 8.f}, {1, 1, 1 / 8.f}, {0, 2, 1 / 8.f}}};

const std::array<float, tools::kGrayCodes>& codeLights() {
    static const std::array<float, tools::kGrayCodes> lights = [] {
        std::array<float, tools::kGrayCodes> l{};
        for (int c = 0; c < tools::kGrayCodes; ++c) l[c] = srgbToLinear(1.0f - static_cast<float>(c) / 15.0f);
        return l;
    }();
    return lights;
}

// The code whose light is nearest `linear` (lights fall as codes rise).
int nearestCode(float linear) {
    const auto& l = codeLights();
    int best = 0;
    // The strict comparison keeps the lower, lighter code on a tie. Light below 0 or above 1,
    // which carried error can produce, ends at code 15 or 0.
    for (int c = 1; c < tools::kGrayCodes; ++c)
        if (std::abs(l[c] - linear) < std::abs(l[best] - linear)) best = c;
    return best;
}

template <std::size_t N>
tools::GrayCodes diffuse(const LinearImage& image, const std::array<Tap, N>& taps, float strength) {
    tools::GrayCodes out(image.width, image.height);
    // The rows still receiving error: this one and the next two.
    std::vector<std::vector<float>> error(3, std::vector<float>(image.width, 0.0f));
    for (int y = 0; y < image.height; ++y) {
        // Odd rows run right to left with the taps mirrored, so that dx = 1 still points at a
        // pixel not yet coded.
        const bool leftward = y % 2 == 1;
        for (int i = 0; i < image.width; ++i) {
            const int x = leftward ? image.width - 1 - i : i;
            const float want = image.at(x, y) + error[0][x];
            const int code = nearestCode(want);
            out.at(x, y) = static_cast<std::uint8_t>(code);
            const float miss = (want - codeLight(code)) * strength;
            for (const Tap& t : taps) {
                const int tx = leftward ? x - t.dx : x + t.dx;
                // Shares that would fall beyond the left or right edge are dropped.
                if (tx >= 0 && tx < image.width) error[t.dy][tx] += miss * t.weight;
            }
        }
        // The next row's errors move to the front; the used row goes to the back and is cleared,
        // or its old errors would be counted again.
        std::rotate(error.begin(), error.begin() + 1, error.end());
        std::fill(error.back().begin(), error.back().end(), 0.0f);
    }
    return out;
}

tools::GrayCodes ordered(const LinearImage& image, float strength) {
    tools::GrayCodes out(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The Bayer index of (x, y): the bits of x ^ y and y interleaved, the
            // lowest first, so that neighbours get distant thresholds.
            int index = 0;
            // Bit 0 goes in first and ends up highest: (0, 0) gives 0, while its neighbour (1, 0)
            // gives 2, then 8, then 32. Three bits make the pattern repeat every 8 pixels.
            for (int bit = 0; bit < 3; ++bit) index = index << 2 | (((x ^ y) >> bit & 1) << 1) | (y >> bit & 1);
            // Runs from -0.492 to 0.492, so at strength 1 an exact code rounds back to itself.
            const float threshold = (static_cast<float>(index) + 0.5f) / 64.0f - 0.5f;
            const float code = targetCode(image.at(x, y)) + threshold * strength;
            // A strength above 1 can leave the range: code 15 plus 2 * 0.492 rounds to 16 and is
            // clamped to 15.
            out.at(x, y) = static_cast<std::uint8_t>(std::clamp(std::lround(code), 0L, 15L));
        }
    return out;
}

}  // namespace

float codeLight(int code) { return codeLights()[code]; }

// Gives a fraction between two codes, for the caller to round.
float targetCode(float linear) { return 15.0f * (1.0f - linearToSrgb(linear)); }

tools::GrayCodes toGrayCodes(const LinearImage& image, Dither dither, double strength) {
    const auto s = static_cast<float>(strength);
    switch (dither) {
        case Dither::FloydSteinberg: return diffuse(image, kFloydSteinberg, s);
        case Dither::Atkinson: return diffuse(image, kAtkinson, s);
        case Dither::Ordered: return ordered(image, s);
        case Dither::None: break;
    }
    tools::GrayCodes out(image.width, image.height);
    for (std::size_t i = 0; i < out.codes.size(); ++i)
        out.codes[i] = static_cast<std::uint8_t>(std::clamp(std::lround(targetCode(image.y[i])), 0L, 15L));
    return out;
}

}  // namespace pack
