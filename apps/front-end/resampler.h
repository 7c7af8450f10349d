// A stereo sample rate converter for the window's sound: a band-limited
// (windowed sinc) interpolator whose ratio may change from one call to the
// next, so that the queue of converted sound can be held at its depth.
//
// Each output frame is a dot product of kTaps input frames around its
// position with the filter's phase at the position's fraction: a table of
// kPhases + 1 phases, each normalised to a gain of exactly 1, and linear
// interpolation between the two phases either side, so that any ratio
// works.  The filter is symmetric, so the phases past the middle are those
// before it backwards and only the first half is kept: the table is read
// whole in every call of a few hundred frames, most often out of the
// cache, and half of it is half the misses.  The filter is a
// Kaiser-windowed sinc cut off at 0.45 of the lower of the two rates (its
// pass band to 0.4, its stop band from 0.5, below −90 dB), the band the
// sinc converters of libsamplerate keep at their fastest setting, at a
// fraction of their cost: 64 taps in single precision, the two channels
// apart in memory so that the compiler vectorises the dot products (with
// AVX2 where the processor has it).  Converting down, the filter is
// widened by the ratio (more taps) to keep its band below the output's
// half rate.
//
// Latency: kTaps / 2 input frames (1 ms at the album's 31250 Hz).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class Resampler {
public:
    static constexpr int kTaps = 64;     // per phase, converting up
    static constexpr int kPhases = 256;  // per input frame

    // For a nominal ratio of output to input rate (ratios near it, as the
    // queue's nudges give, keep the same filter).
    explicit Resampler(double nominalRatio);

    // Converts `frames` interleaved stereo frames at `ratio` (output frames
    // per input frame), appending the frames due to `out`; input frames
    // the filter still needs are kept for the next call.
    void process(const std::int16_t* in, std::size_t frames, double ratio, std::vector<std::int16_t>& out);
    // Forgets the frames kept (a fresh start, as after silence).
    void reset();
    double nominalRatio() const { return nominalRatio_; }

private:
    void produce(double ratio, std::vector<std::int16_t>& out);
    const float* phaseTaps(int phase) const { return &table_[static_cast<std::size_t>(phase) * taps_]; }

    double nominalRatio_;
    int taps_;
    std::vector<float> table_;                 // (kPhases / 2 + 1) × taps_
    std::array<std::vector<float>, 2> input_;  // per channel, as int16 values
    double position_ = 0;                      // of the next output frame in input_
};

}  // namespace sim
