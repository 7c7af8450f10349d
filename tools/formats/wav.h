// The music file of an album: a RIFF WAVE file of 16-bit stereo PCM at
// 31250 Hz, 44 bytes of header, little-endian:
//
//   offset  size  field
//   0       4     "RIFF"
//   4       4     file size - 8
//   8       4     "WAVE"
//   12      4     "fmt "          16  4  16 (size of the format chunk)
//   20      2     1 (PCM)         22  2  2 channels
//   24      4     31250 Hz        28  4  125000 bytes a second
//   32      2     4 (bytes a frame)  34  2  16 bits a sample
//   36      4     "data"          40  4  size of the samples in bytes
//   44      ...   frames: left, right, each a signed 16-bit sample
//
// The firmware reads only the "data" tag, the size after it and the samples,
// and plays them for ever from the first frame after the last; a file placed
// at an even address keeps the samples on even addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/pcm.h"

namespace tools {

constexpr std::uint32_t kWavHeaderSize = 44;

std::vector<std::uint8_t> wavFile(const StereoPcm& pcm);

// Parses a file in the form above (other chunks before "data" are skipped).
// Returns false with `error` set when the file is not 16-bit stereo PCM at
// 31250 Hz or is cut short.
bool parseWav(const std::vector<std::uint8_t>& file, StereoPcm& pcm, std::string& error);

}  // namespace tools
