#include "melody/melody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tools::melody {

namespace {

// A note of the score: MIDI key (60 is middle C), start and length in
// eighth notes, half a beat each.
struct Note {
    int key, start, length;
};

// E E F G | G F E D | C C D E | E. D D, an octave above middle C.
constexpr Note kLead[] = {{76, 0, 2},  {76, 2, 2},  {77, 4, 2},  {79, 6, 2},  {79, 8, 2},
                          {77, 10, 2}, {76, 12, 2}, {74, 14, 2}, {72, 16, 2}, {72, 18, 2},
                          {74, 20, 2}, {76, 22, 2}, {76, 24, 3}, {74, 27, 1}, {74, 28, 4}};

// Broken chords a beat each: C, G, C, then C and G leading back to C.
constexpr Note kBass[] = {{48, 0, 2},  {55, 2, 2},  {52, 4, 2},  {55, 6, 2},  {43, 8, 2},  {50, 10, 2},
                          {47, 12, 2}, {50, 14, 2}, {48, 16, 2}, {55, 18, 2}, {52, 20, 2}, {55, 22, 2},
                          {48, 24, 2}, {52, 26, 2}, {43, 28, 2}, {47, 30, 2}};
constexpr int kFramesPerUnit = kFramesPerBeat / 2;

// A voice's colour: the strengths of its first harmonics, how fast the
// note dies away, and where it stands between left (0) and right (1).
struct Voice {
    std::array<double, 3> harmonics;
    double decaySeconds;
    double pan;
};
constexpr Voice kLeadVoice = {{1.0, 0.35, 0.12}, 0.6, 0.4};
constexpr Voice kBassVoice = {{1.0, 0.25, 0.0}, 0.9, 0.6};

constexpr double kPi = 3.14159265358979323846;
constexpr int kAttackFrames = kMusicRate * 4 / 1000;    // 4 ms
constexpr int kReleaseFrames = kMusicRate * 30 / 1000;  // 30 ms
constexpr double kPeak = 0.45 * 32767;                  // leaves room for the codec's volume

// sin(2 pi t) for t in [0, 1), by symmetry to [-pi/2, pi/2] and a Taylor
// series that is exact to 1e-9 there.
double sineTurns(double t) {
    double x = t < 0.5 ? t : t - 1.0;  // [-0.5, 0.5)
    if (x > 0.25) x = 0.5 - x;
    if (x < -0.25) x = -0.5 - x;
    x *= 2 * kPi;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 7; ++n) {
        term *= -x2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// Equal temperament from A4 = 440 Hz, by repeated multiplication with the
// twelfth root of two (kept to the digits a double holds).
double frequency(int key) {
    constexpr double kSemitone = 1.0594630943592953;
    double f = 440.0;
    for (int k = 69; k < key; ++k) f *= kSemitone;
    for (int k = 69; k > key; --k) f /= kSemitone;
    return f;
}

// Adds one note into the left and right mix.
void play(const Note& note, const Voice& voice, std::vector<double>& left, std::vector<double>& right) {
    const int first = note.start * kFramesPerUnit, length = note.length * kFramesPerUnit;
    const double step = frequency(note.key) / kMusicRate;
    const double keep = 1.0 - 1.0 / (voice.decaySeconds * kMusicRate);  // per frame
    std::array<double, 3> phase{};
    double decay = 1.0;
    for (int i = 0; i < length; ++i) {
        double gain = decay;
        if (i < kAttackFrames) gain *= static_cast<double>(i) / kAttackFrames;
        if (i >= length - kReleaseFrames) gain *= static_cast<double>(length - 1 - i) / kReleaseFrames;
        double s = 0;
        for (std::size_t h = 0; h < phase.size(); ++h) {
            s += voice.harmonics[h] * sineTurns(phase[h]);
            phase[h] += step * static_cast<double>(h + 1);
            while (phase[h] >= 1.0) phase[h] -= 1.0;
        }
        left[first + i] += s * gain * (1.0 - voice.pan);
        right[first + i] += s * gain * voice.pan;
        decay *= keep;
    }
}

}  // namespace

StereoPcm render() {
    std::vector<double> left(kFrames), right(kFrames);
    for (const Note& n : kLead) play(n, kLeadVoice, left, right);
    for (const Note& n : kBass) play(n, kBassVoice, left, right);

    double peak = 0;
    for (int i = 0; i < kFrames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    const double scale = kPeak / peak;
    StereoPcm pcm;
    pcm.samples.resize(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        pcm.samples[2 * i] = static_cast<std::int16_t>(std::lround(left[i] * scale));
        pcm.samples[2 * i + 1] = static_cast<std::int16_t>(std::lround(right[i] * scale));
    }
    return pcm;
}

}  // namespace tools::melody
