/*
 * Writes the album's music as a WAV file and reads it back. wavFile emits one fixed header
 * followed by the samples; parseWav walks the chunks instead, so it also takes files with other
 * chunks around the two it needs, provided the format comes before the samples.
 */
#include "formats/wav.h"

#include <algorithm>

#include "formats/bytes.h"

namespace tools {

std::vector<std::uint8_t> wavFile(const StereoPcm& pcm) {
    const auto dataSize = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    ByteWriter w;
    w.text("RIFF");
    // The RIFF size does not count its own tag and size field, hence the 8 bytes less.
    w.u32(kWavHeaderSize - 8 + dataSize);
    w.text("WAVEfmt ");
    w.u32(16);
    w.u16(1);  // PCM
    w.u16(2);
    w.u32(kMusicRate);
    // Bytes a second: 31250 frames of 4 bytes make 125000.
    w.u32(kMusicRate * 4);
    w.u16(4);
    w.u16(16);
    w.text("data");
    w.u32(dataSize);
    for (std::int16_t s : pcm.samples) w.u16(static_cast<std::uint16_t>(s));
    return w.bytes;
}

// pcm is changed only after the checks have passed. The first data chunk ends the walk, and
// whatever follows it is ignored.
bool parseWav(const std::vector<std::uint8_t>& file, StereoPcm& pcm, std::string& error) {
    auto tagAt = [&](std::size_t at, const char* tag) {
        return at + 4 <= file.size() && std::equal(tag, tag + 4, file.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (!tagAt(0, "RIFF") || !tagAt(8, "WAVE")) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint32_t size = le32(file, at + 4);
        const std::size_t body = at + 8;
        if (tagAt(at, "fmt ")) {
            // Leaving the loop here reports a missing chunk through the error at the end.
            if (size < 16 || body + 16 > file.size()) break;
            const std::uint32_t format = le16(file, body), channels = le16(file, body + 2);
            const std::uint32_t rate = le32(file, body + 4), bits = le16(file, body + 14);
            if (format != 1 || channels != 2 || bits != 16 || rate != kMusicRate) {
                error = "not 16-bit stereo PCM at 31250 Hz (format " + std::to_string(format) + ", " +
                        std::to_string(channels) + " channels, " + std::to_string(bits) + " bits, " +
                        std::to_string(rate) + " Hz)";
                return false;
            }
            haveFormat = true;
        } else if (tagAt(at, "data")) {
            if (!haveFormat) {
                error = "no \"fmt \" chunk before the samples";
                return false;
            }
            if (body + size > file.size()) {
                error = "the samples are cut short (" + std::to_string(file.size() - body) + " of " +
                        std::to_string(size) + " bytes)";
                return false;
            }
            // A frame is two 16-bit samples, 4 bytes; a remainder would leave a sample without its
            // partner or half a sample.
            if (size % 4 != 0) {
                error = "the samples are not whole stereo frames (" + std::to_string(size) + " bytes)";
                return false;
            }
            pcm.samples.resize(size / 2);
            for (std::size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = static_cast<std::int16_t>(le16(file, body + 2 * i));
            return true;
        }
        // A chunk of 5 bytes takes 8 + 5 + 1 = 14: the pad byte is not counted in size, and
        // without it the next tag would be read one byte early.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    error = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return false;
}

}  // namespace tools
