// The window's sample rate converter: tones come out as the same tones at
// the output rate, however the input is cut into calls and however the
// ratio moves between them; what the output rate cannot carry is filtered
// out, and no output frame is lost or added at a call's boundary.
#include "resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace sim {
namespace {

constexpr double kAmplitude = 12000;

// Two tones, left and right, at input frame `t` (fractional).
double tone(double hz, double rate, double t) { return kAmplitude * std::sin(2 * std::numbers::pi * hz * t / rate); }

struct Converted {
    std::vector<std::int16_t> out;
    std::vector<double> positions;  // the input position of each output frame
};

// `seconds` of a tone of `hz` on the left and `hz2` on the right, in calls
// of random sizes, each at its own ratio: `ratio` nudged by up to `nudge`.
Converted convert(double inRate, double outRate, double hz, double hz2, double nudge, double seconds = 0.5) {
    Resampler r(outRate / inRate);
    std::mt19937 gen(7);
    Converted c;
    double position = 0;
    const auto total = static_cast<std::size_t>(seconds * inRate);
    for (std::size_t done = 0; done < total;) {
        const std::size_t n = std::min<std::size_t>(total - done, 1 + gen() % 900);
        std::vector<std::int16_t> in;
        for (std::size_t i = done; i < done + n; ++i) {
            in.push_back(static_cast<std::int16_t>(std::lrint(tone(hz, inRate, static_cast<double>(i)))));
            in.push_back(static_cast<std::int16_t>(std::lrint(tone(hz2, inRate, static_cast<double>(i)))));
        }
        const double ratio = outRate / inRate * (1 + nudge * std::uniform_real_distribution<>(-1, 1)(gen));
        const std::size_t before = c.out.size() / 2;
        r.process(in.data(), n, ratio, c.out);
        for (std::size_t k = before; k < c.out.size() / 2; ++k) {
            c.positions.push_back(position);
            position += 1 / ratio;
        }
        done += n;
    }
    return c;
}

// The largest difference from the tone at the output frames' positions,
// past the filter's start and before its end, relative to the amplitude.
double worstError(const Converted& c, double inRate, double hz, int channel) {
    double worst = 0;
    for (std::size_t k = 100; k + 100 < c.positions.size(); ++k)
        worst = std::max(worst, std::abs(c.out[2 * k + channel] - tone(hz, inRate, c.positions[k])));
    return worst / kAmplitude;
}

double peak(const Converted& c, int channel) {
    double p = 0;
    for (std::size_t k = 100; k + 100 < c.out.size() / 2; ++k)
        p = std::max(p, std::abs(double(c.out[2 * k + channel])));
    return p / kAmplitude;
}

TEST(Resampler, TonesInTheBandComeOutAtTheirPositionsAcrossCallsAndRatios) {
    struct Case {
        const char* what;
        double inRate, outRate, nudge;
    };
    const Case cases[] = {
        {"the album to 48 kHz", 31250, 48000, 0},
        {"the album to 48 kHz, the queue's nudges", 31250, 48000, 0.005},
        {"the album to 44.1 kHz, the queue's nudges", 31250, 44100, 0.005},
        {"the same rate", 31250, 31250, 0.005},
        {"48 kHz down to the album's rate", 48000, 31250, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1 kHz and 0.38 of the lower rate, near the pass band's edge.
        const double high = 0.38 * std::min(c.inRate, c.outRate);
        const Converted out = convert(c.inRate, c.outRate, 1000, high, c.nudge);
        EXPECT_NEAR(static_cast<double>(out.positions.size()), 0.5 * c.outRate, 0.5 * c.outRate * c.nudge + 64);
        EXPECT_LT(worstError(out, c.inRate, 1000, 0), 3e-4);  // about −70 dB, the 16-bit rounding's order
        EXPECT_LT(worstError(out, c.inRate, high, 1), 3e-3);
    }
}

TEST(Resampler, WhatTheOutputCannotCarryIsFilteredOut) {
    // Above the half rate of 31250 Hz: converted down to it, they would
    // alias to 14.2 and 11.2 kHz.
    const Converted down = convert(48000, 31250, 17000, 20000, 0.005);
    EXPECT_LT(peak(down, 0), 1e-4);  // below −80 dB
    EXPECT_LT(peak(down, 1), 1e-4);
    // Converting up, a tone at the input's half rate has no place either.
    const Converted up = convert(31250, 48000, 1000, 15625 * 0.999, 0.005);
    EXPECT_LT(peak(up, 1), 1e-4);
}

TEST(Resampler, ResetStartsAfreshFromTheNextFrame) {
    Resampler r(48000.0 / 31250);
    std::vector<std::int16_t> loud(2 * 1000, 20000), silent(2 * 1000, 0), out;
    r.process(loud.data(), 1000, 48000.0 / 31250, out);
    r.reset();
    out.clear();
    r.process(silent.data(), 1000, 48000.0 / 31250, out);
    ASSERT_FALSE(out.empty());
    for (std::int16_t s : out) ASSERT_EQ(s, 0) << "nothing of the frames before the reset";
}

}  // namespace
}  // namespace sim
