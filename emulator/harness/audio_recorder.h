// --audio-out: what the board's codec outputs, written as a WAV file.
//
// The file is a RIFF WAVE of 16-bit stereo PCM at the codec's frame rate
// (31250 Hz with the album's IIS set-up), 44 bytes of header:
//
//   offset  size  field
//   0       4     "RIFF"          4   4  file size - 8
//   8       4     "WAVE"
//   12      4     "fmt "          16  4  16 (size of the format chunk)
//   20      2     1 (PCM)         22  2  2 channels
//   24      4     frames a second 28  4  4 × frames a second
//   32      2     4 (bytes a frame)  34  2  16 bits a sample
//   36      4     "data"          40  4  size of the samples in bytes
//   44      ...   frames: left, right, each a signed 16-bit sample
//
// It holds the frames the codec put out, from the first one on, in order:
// silence where the codec was muted, powered down or at −∞ dB, nothing for
// the time the IIS interface was stopped (no frames came).  The rate is the
// one of the first frames; the sizes are written when the recorder ends
// (finish() or its destruction), so a file cut short by a crash has them 0.
// Every write, seek, flush and the close are checked: the first that fails
// (a full disk) ends the recording and is kept as failure().
//
// The samples are the codec's, at the firmware's volume: −30 dB at the
// album's default volume of 32 (the built-in melody then peaks at −37 dBFS),
// which sounds all but silent.  Normalised (--audio-out-normalize), the file
// is scaled when the recorder ends so that its loudest sample is at full
// scale (32767); the emulation and what listeners hear are untouched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "harness/session.h"

namespace emu {

class AudioRecorder {
public:
    // Throws std::runtime_error when the file cannot be created.
    AudioRecorder(Session& session, const std::string& path, bool normalize = false);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Takes the codec's last frames, normalises them when asked, writes the
    // header's sizes and closes the file.
    void finish();
    std::uint64_t frames() const { return frames_; }
    // Empty while every byte has been written.
    const std::string& failure() const { return failure_; }

private:
    void write(const std::int16_t* samples, std::size_t count, double rate);
    void writeHeader();
    // Keeps the first failure, errno saying why; false from then on.
    bool check(bool ok);
    void normalizeSamples();

    Session& session_;
    std::string path_;
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    int listener_ = -1;
    bool finished_ = false;
    std::string failure_;
    bool normalize_;
    int peak_ = 0;  // the largest magnitude of a sample written
};

}  // namespace emu
