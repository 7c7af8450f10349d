#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace sim {

namespace {

constexpr double kCutoff = 0.45;  // of the lower rate
constexpr double kBeta = 9.5;     // the Kaiser window's: about −95 dB past the transition
constexpr int kMaxTaps = 512;     // converting down by 8 and more keeps this many
constexpr int kLanes = 8;         // partial sums of a dot product, for the vector unit

// The zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; term > 1e-12 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The filter at `x` input frames from its centre, `half` frames on each side.
double kernel(double x, double half, double cutoff) {
    const double sinc = x == 0 ? 1 : std::sin(2 * std::numbers::pi * cutoff * x) / (2 * std::numbers::pi * cutoff * x);
    const double edge = x / half;
    return edge * edge >= 1 ? 0 : sinc * besselI0(kBeta * std::sqrt(1 - edge * edge)) / besselI0(kBeta);
}

std::int16_t toSample(float v) { return static_cast<std::int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f))); }

// The two channels' dot products with the taps between the phases c0 and
// c1 at `a`; `Mirrored`, the taps run backwards over the frames.  Always
// inlined, so that the converter's AVX2 build has its own.
template <bool Mirrored>
[[gnu::always_inline]] inline std::pair<float, float> dotProducts(const float* c0, const float* c1, float a,
                                                                  const float* left, const float* right, int taps) {
    float sumLeft[kLanes] = {}, sumRight[kLanes] = {};
    for (int k = 0; k < taps; k += kLanes)
#pragma GCC unroll 8  // the lanes' sums stay in vector registers
        for (int j = 0; j < kLanes; ++j) {
            const float c = c0[k + j] + a * (c1[k + j] - c0[k + j]);
            const int at = Mirrored ? taps - 1 - (k + j) : k + j;
            sumLeft[j] += c * left[at];
            sumRight[j] += c * right[at];
        }
    float l = 0, r = 0;
    for (int j = 0; j < kLanes; ++j) {
        l += sumLeft[j];
        r += sumRight[j];
    }
    return {l, r};
}

}  // namespace

Resampler::Resampler(double nominalRatio) : nominalRatio_(nominalRatio) {
    const double down = std::min(1.0, nominalRatio);
    taps_ = std::min(kMaxTaps, (static_cast<int>(std::ceil(kTaps / down)) + kLanes - 1) / kLanes * kLanes);
    const double half = taps_ / 2.0;
    table_.resize(static_cast<std::size_t>(kPhases / 2 + 1) * taps_);
    for (int phase = 0; phase <= kPhases / 2; ++phase) {
        // Tap k weighs input frame i - half + 1 + k for a position i + f.
        const double f = static_cast<double>(phase) / kPhases;
        std::vector<double> taps(taps_);
        for (int k = 0; k < taps_; ++k) taps[k] = kernel(f + half - 1 - k, half, kCutoff * down);
        const double sum = std::accumulate(taps.begin(), taps.end(), 0.0);
        float* row = &table_[static_cast<std::size_t>(phase) * taps_];
        for (int k = 0; k < taps_; ++k) row[k] = static_cast<float>(taps[k] / sum);
    }
    reset();
}

void Resampler::reset() {
    // Silence before the first frame, so that it is the first one put out.
    for (auto& channel : input_) channel.assign(taps_ / 2 - 1, 0.0f);
    position_ = taps_ / 2 - 1;
}

// Built for AVX2 too on x86, taken where the processor has it: eight lanes
// to a vector instead of four, the same sums in the same order, so the
// same output.
#if defined(__x86_64__) || defined(__i386__)
#define ALBUM_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define ALBUM_ALSO_FOR_AVX2
#endif
ALBUM_ALSO_FOR_AVX2 void Resampler::produce(double ratio, std::vector<std::int16_t>& out) {
    const double step = 1 / ratio;
    const std::size_t half = taps_ / 2;
    for (;;) {
        const auto i = static_cast<std::size_t>(position_);
        if (i + half >= input_[0].size()) return;
        const double phase = (position_ - static_cast<double>(i)) * kPhases;
        const int row = std::min(static_cast<int>(phase), kPhases - 1);
        const auto a = static_cast<float>(phase - row);
        const float* left = &input_[0][i + 1 - half];
        const float* right = &input_[1][i + 1 - half];
        // Past the middle, phase p's taps are those of kPhases − p backwards.
        const auto [l, r] =
            row < kPhases / 2
                ? dotProducts<false>(phaseTaps(row), phaseTaps(row + 1), a, left, right, taps_)
                : dotProducts<true>(phaseTaps(kPhases - row), phaseTaps(kPhases - row - 1), a, left, right, taps_);
        out.push_back(toSample(l));
        out.push_back(toSample(r));
        position_ += step;
    }
}

void Resampler::process(const std::int16_t* in, std::size_t frames, double ratio, std::vector<std::int16_t>& out) {
    for (std::size_t i = 0; i < frames; ++i) {
        input_[0].push_back(in[2 * i]);
        input_[1].push_back(in[2 * i + 1]);
    }
    produce(ratio, out);
    // Keep the frames from the first one the next output frame needs.
    const auto used = static_cast<std::size_t>(std::floor(position_)) + 1 - taps_ / 2;
    for (auto& channel : input_) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(used));
    position_ -= static_cast<double>(used);
}

}  // namespace sim
