/*
 * Streams what the codec outputs into a WAV file whose header is written twice. The constructor
 * opens the file, puts down a first header and registers a listener; from then on each block from
 * the codec goes through write(), which appends its samples and keeps the frame count and the
 * peak. finish() collects what the codec still holds, drops the listener, rescales the stored
 * samples if asked and writes the header again over the first one. The steps share failure_: once
 * it is set, later blocks, the scaling and the final header are skipped.
 */
#include "audio_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace emu {

namespace {

constexpr std::uint32_t kHeaderSize = 44;
constexpr std::uint32_t kBytesPerFrame = 4;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

}  // namespace

AudioRecorder::AudioRecorder(Session& session, const std::string& path, bool normalize)
    : session_(session),
      path_(path),
      file_(std::fopen(path.c_str(), normalize ? "w+b" : "wb"), &std::fclose),
      normalize_(normalize) {
    if (!file_) throw std::runtime_error(path + ": cannot create the audio file");
    // Reserves the first 44 bytes, so that samples can be appended at once; rate and sizes are
    // still 0 here.
    writeHeader();
    listener_ = session.board().codec().addOutputListener(
        [this](const std::int16_t* samples, std::size_t count, double rate) { write(samples, count, rate); });
}

AudioRecorder::~AudioRecorder() { finish(); }

bool AudioRecorder::check(bool ok) {
    if (failure_.empty() && !ok) failure_ = path_ + ": cannot write the audio (" + std::strerror(errno) + ")";
    return failure_.empty();
}

// count is in frames, so samples holds 2 * count values, left and right in turn.
void AudioRecorder::write(const std::int16_t* samples, std::size_t count, double rate) {
    if (finished_ || !failure_.empty()) return;
    if (rate_ == 0) rate_ = static_cast<std::uint32_t>(std::lround(rate));
    // Room for 128 frames. n grows by 2, so it meets 512 exactly and the buffer never overruns.
    std::uint8_t bytes[512];
    std::size_t n = 0;
    for (std::size_t i = 0; i < 2 * count; ++i) {
        // Widened to int first: the magnitude of -32768 is 32768, which 16 bits cannot hold.
        peak_ = std::max(peak_, std::abs(static_cast<int>(samples[i])));
        put16(bytes + n, static_cast<std::uint16_t>(samples[i]));
        n += 2;
        if (n == sizeof bytes) {
            if (!check(std::fwrite(bytes, 1, n, file_.get()) == n)) return;
            n = 0;
        }
    }
    if (!check(std::fwrite(bytes, 1, n, file_.get()) == n)) return;
    // Counted only once the whole block is written, so the header's size never includes a block
    // that failed.
    frames_ += count;
}

void AudioRecorder::writeHeader() {
    // A WAV's sizes are 32 bits: a longer recording keeps its samples, its
    // sizes saturate.
    const std::uint64_t data = frames_ * kBytesPerFrame;
    // The cap leaves room for the header: 4294967251 + 36 still fits the RIFF size field, where a
    // larger value would wrap.
    const std::uint32_t dataSize =
        data > UINT32_MAX - kHeaderSize ? UINT32_MAX - kHeaderSize : static_cast<std::uint32_t>(data);
    std::uint8_t h[kHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(h + 4, dataSize + kHeaderSize - 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 2);
    put32(h + 24, rate_);
    put32(h + 28, rate_ * kBytesPerFrame);
    put16(h + 32, kBytesPerFrame);
    put16(h + 34, 16);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(h + 40, dataSize);
    if (check(std::fseek(file_.get(), 0, SEEK_SET) == 0) &&
        check(std::fwrite(h, 1, kHeaderSize, file_.get()) == kHeaderSize))
        check(std::fseek(file_.get(), 0, SEEK_END) == 0);
}

// Every sample scaled by 32767 / peak, rounded, in place, a block at a time.
void AudioRecorder::normalizeSamples() {
    // peak_ must not be 0, which finish() ensures. A peak of 16384 gives a gain of about 1.99994,
    // taking that sample to 32767.
    const double gain = 32767.0 / peak_;
    std::uint8_t block[64 * 1024];
    for (std::uint64_t at = kHeaderSize, end = kHeaderSize + frames_ * kBytesPerFrame; at < end;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, end - at));
        if (!check(std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) == 0) ||
            !check(std::fread(block, 1, n, file_.get()) == n))
            return;
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            const auto sample = static_cast<std::int16_t>(block[i] | block[i + 1] << 8);
            put16(block + i, static_cast<std::uint16_t>(std::clamp(std::lround(sample * gain), -32768L, 32767L)));
        }
        // The read moved the position past the block, so go back to overwrite it. C also requires
        // a seek when an update stream turns from reading to writing, and the other way round.
        if (!check(std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) == 0) ||
            !check(std::fwrite(block, 1, n, file_.get()) == n))
            return;
        at += n;
    }
}

void AudioRecorder::finish() {
    if (finished_) return;
    // Has to come before finished_ is set: write() drops whatever arrives after that.
    session_.board().codec().update();
    finished_ = true;
    session_.board().codec().removeOutputListener(listener_);
    // No frame ever came, so the rate is taken from the IIS interface instead.
    if (rate_ == 0) rate_ = static_cast<std::uint32_t>(std::lround(session_.board().iis().frameRate()));
    if (normalize_ && peak_ > 0 && failure_.empty()) normalizeSamples();
    if (failure_.empty()) writeHeader();
    check(std::fflush(file_.get()) == 0);
    // Released first, so that the unique_ptr does not close the file a second time; closing here
    // lets its result be checked.
    check(std::fclose(file_.release()) == 0);
}

}  // namespace emu
