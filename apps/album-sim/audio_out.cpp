#include "audio_out.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace sim {

namespace {

constexpr int kDeviceRate = 48000;
constexpr int kChannels = 2;
constexpr int kDeviceBuffer = 1024;  // frames SDL asks for at a time

// Stderr sent to /dev/null while it lives.  The sound libraries under SDL
// (ALSA's above all) print lines of their own when there is no sound card;
// the window says it once in its own words, from SDL's error.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
        if (devNull >= 0) close(devNull);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace

AudioOut::AudioOut(emu::Session& session) : session_(session) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw AudioError(std::string("no sound: ") + SDL_GetError());
    SDL_AudioSpec want{}, have{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kDeviceBuffer;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioError(std::string("no sound: ") + SDL_GetError());
    }
    deviceRate_ = have.freq;
    listener_ = session.board().codec().addOutputListener(
        [this](const std::int16_t* samples, std::size_t count, double rate) { onFrames(samples, count, rate); });
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    session_.board().codec().removeOutputListener(listener_);
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::onFrames(const std::int16_t* samples, std::size_t count, double rate) {
    inputRate_ = rate;
    input_.insert(input_.end(), samples, samples + kChannels * count);
}

double AudioOut::queuedSeconds() const {
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (kChannels * sizeof(std::int16_t)) / deviceRate_;
}

void AudioOut::queue(const std::vector<std::int16_t>& frames) {
    SDL_QueueAudio(device_, frames.data(), static_cast<Uint32>(frames.size() * sizeof(std::int16_t)));
}

std::optional<double> AudioOut::lowIn() const {
    if (!playing_) return std::nullopt;
    return std::max(0.0, queuedSeconds() - kLowWater);
}

void AudioOut::pump(bool playing) {
    session_.board().codec().update();
    if (!playing || inputRate_ <= 0) {
        if (playing_) SDL_ClearQueuedAudio(device_);
        playing_ = false;
        input_.clear();
        return;
    }
    const double nominal = deviceRate_ / inputRate_;
    if (!converter_ || converter_->nominalRatio() != nominal) converter_.emplace(nominal);
    const double incoming = static_cast<double>(input_.size() / kChannels) / inputRate_;  // s of sound
    if (!playing_ || queuedSeconds() == 0) {
        // Starting, or after running dry: a lead of silence that fills the
        // queue to its depth with this pass's sound, and a fresh converter
        // (no old frames in it).
        converter_->reset();
        queued_.assign(static_cast<std::size_t>(std::max(0.0, kTargetQueue - incoming) * deviceRate_) * kChannels, 0);
        queue(queued_);
        playing_ = true;
    }
    if (input_.empty()) return;

    // Deeper than the target once this pass's sound is in: play a little
    // faster (fewer output frames).
    const double error = (kTargetQueue - queuedSeconds() - incoming) / kTargetQueue;
    const double nudge = std::clamp(error * kMaxNudge, -kMaxNudge, kMaxNudge);
    queued_.clear();
    converter_->process(input_.data(), input_.size() / kChannels, nominal * (1 + nudge), queued_);
    input_.clear();
    queue(queued_);
}

}  // namespace sim
