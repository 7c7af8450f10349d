#include "audio_out.h"

#include <SDL.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sim {

namespace {

constexpr int kDeviceRate = 48000;
constexpr int kChannels = 2;
constexpr int kDeviceBuffer = 1024;  // frames SDL asks for at a time

}  // namespace

AudioOut::AudioOut(emu::Session& session) : session_(session) {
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
    int error = 0;
    converter_ = src_new(SRC_SINC_FASTEST, kChannels, &error);
    if (!converter_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioError(std::string("no sound: ") + src_strerror(error));
    }
    listener_ = session.board().codec().addOutputListener(
        [this](const std::int16_t* samples, std::size_t count, double rate) { onFrames(samples, count, rate); });
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    session_.board().codec().removeOutputListener(listener_);
    SDL_CloseAudioDevice(device_);
    src_delete(converter_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::onFrames(const std::int16_t* samples, std::size_t count, double rate) {
    inputRate_ = rate;
    for (std::size_t i = 0; i < kChannels * count; ++i) input_.push_back(samples[i] / 32768.0f);
}

double AudioOut::queuedSeconds() const {
    return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (kChannels * sizeof(std::int16_t)) / deviceRate_;
}

void AudioOut::pump(bool playing) {
    session_.board().codec().update();
    if (!playing || inputRate_ <= 0) {
        if (playing_) SDL_ClearQueuedAudio(device_);
        playing_ = false;
        input_.clear();
        return;
    }
    if (!playing_ || queuedSeconds() == 0) {
        // Starting, or after running dry: a lead of silence to fill the
        // queue to its depth, and a fresh converter (no old frames in it).
        src_reset(converter_);
        queued_.assign(static_cast<std::size_t>(kTargetQueue * deviceRate_) * kChannels, 0);
        SDL_QueueAudio(device_, queued_.data(), static_cast<Uint32>(queued_.size() * sizeof(std::int16_t)));
        playing_ = true;
    }
    if (input_.empty()) return;

    // Deeper than the target: play a little faster (fewer output frames).
    const double error = (kTargetQueue - queuedSeconds()) / kTargetQueue;
    const double nudge = std::clamp(error * kMaxNudge, -kMaxNudge, kMaxNudge);
    const long inFrames = static_cast<long>(input_.size() / kChannels);
    const double ratio = deviceRate_ / inputRate_ * (1 + nudge);
    output_.resize(static_cast<std::size_t>(inFrames * ratio + 64) * kChannels);

    SRC_DATA data{};
    data.data_in = input_.data();
    data.input_frames = inFrames;
    data.data_out = output_.data();
    data.output_frames = static_cast<long>(output_.size() / kChannels);
    data.src_ratio = ratio;
    if (src_process(converter_, &data) != 0) return;
    input_.erase(input_.begin(), input_.begin() + data.input_frames_used * kChannels);

    queued_.resize(static_cast<std::size_t>(data.output_frames_gen) * kChannels);
    src_float_to_short_array(output_.data(), queued_.data(), static_cast<int>(queued_.size()));
    SDL_QueueAudio(device_, queued_.data(), static_cast<Uint32>(queued_.size() * sizeof(std::int16_t)));
}

}  // namespace sim
