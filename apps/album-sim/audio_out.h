// album-sim's sound: the board codec's output played through SDL audio.
//
// The codec puts out frames at its own rate (31250 Hz for the album); the
// device plays at its own (48000 Hz mostly).  A band-limited converter
// (resampler.h) takes one to the other.  The window runs virtual time
// against the wall clock in passes 1/60 s to 1/20 s apart (pacer.h), so
// frames come in bursts while the device takes them evenly: the converted
// frames wait in SDL's queue, which holds about kTargetQueue once a pass's
// frames are in (so each frame waits that long: the sound's latency).
// The next pass comes before the queue falls to kLowWater (the window asks
// lowIn()), which leaves the device's own buffer (1024 frames) and a pass
// that comes late some room.  The wall clock and the device's
// clock drift apart slowly, so the conversion ratio is nudged (at most
// ±kMaxNudge) towards the depth that keeps the queue at its target: the
// queue neither runs dry (a gap, a click) nor grows (a lag).
//
// Sound plays at 1× only: at another speed, and while the window is
// paused, the queue is emptied and the device plays silence.  When the
// emulator falls behind the wall clock the queue can run dry; the next
// frames then start after a lead of silence that fills the queue to its
// target again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "harness/session.h"
#include "resampler.h"

namespace sim {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioOut {
public:
    static constexpr double kTargetQueue = 0.095;  // s of sound queued, a pass's frames in
    static constexpr double kMaxNudge = 0.005;     // ratio change to hold the target
    static constexpr double kLowWater = 0.06;      // s of sound queued when the next pass must come

    // Opens the default audio device; throws AudioError when there is none.
    explicit AudioOut(emu::Session& session);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // After each pass of the window: converts what the codec put out and
    // queues it.  `playing` is false while paused or not at 1×.
    void pump(bool playing);
    // While sound plays, the wall seconds from now until the queue falls
    // to kLowWater.
    std::optional<double> lowIn() const;

private:
    void onFrames(const std::int16_t* samples, std::size_t count, double rate);
    double queuedSeconds() const;
    void queue(const std::vector<std::int16_t>& frames);

    emu::Session& session_;
    std::uint32_t device_ = 0;
    int deviceRate_ = 0;
    std::optional<Resampler> converter_;  // for the codec's rate of the frames
    double inputRate_ = 0;
    std::vector<std::int16_t> input_;   // the codec's frames since the last pass
    std::vector<std::int16_t> queued_;  // converted, for SDL's queue
    int listener_ = -1;
    bool playing_ = false;
};

}  // namespace sim
