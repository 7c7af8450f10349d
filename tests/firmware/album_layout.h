// What the album and effect tests know of the firmware's album and images:
// the screen's bytes, the layout of album_t as the ARM compiler lays it out,
// the direction codes, a host copy of the random generator, and 4-bit BMP
// files built in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace emu::album {

// A screen (or a photo): rows of byte columns, two pixels a byte.
using Image = std::vector<std::uint8_t>;
constexpr int kCols = 160;  // bytes per row
constexpr int kRows = 240;
constexpr std::uint32_t kScreenBytes = kCols * kRows;
constexpr std::uint32_t kMinCols = 72, kMinRows = 108, kMinBytes = kMinCols * kMinRows;
constexpr int kPhotos = 14, kMaxPhotos = 40;

// album_t: numPacks at 0, index at 2, pack[40] from 4; pack_t: the photo,
// then effect, effectNum, sense, secs, padded to a word.
constexpr std::uint32_t kPackOffset = 4;
constexpr std::uint32_t kIndexOffset = 2;
constexpr std::uint32_t kPackSize = kScreenBytes + kMinBytes + 8;
constexpr std::uint32_t kMinField = kScreenBytes;
constexpr std::uint32_t kEffectField = kScreenBytes + kMinBytes;
constexpr std::uint32_t kEffectNumField = kEffectField + 4;
constexpr std::uint32_t kSenseField = kEffectField + 5;
constexpr std::uint32_t kSecsField = kEffectField + 6;
constexpr std::uint32_t kAlbumSize = kPackOffset + kMaxPhotos * kPackSize;

// Direction codes of the effects and of lcd_shift.
enum Sense : std::uint32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

// Free RAM between the photo files and the miniature files, for images the
// tests build.
constexpr std::uint32_t kScratch = 0x0c400000;

inline std::uint32_t pack(std::uint32_t album, int i) { return album + kPackOffset + i * kPackSize; }

// The firmware's rand(), on the host.
struct Lcg {
    std::uint32_t next;
    int rand() {
        next = next * 1103515245u + 12345u;
        return static_cast<int>(next >> 16 & 0x7fff);
    }
};

// A 4-bit BMP file whose pixel data starts at `offset` (bytes 10 to 13) and
// holds `pixels`, rows as stored in the file (bottom row first).
inline std::vector<std::uint8_t> bmpFile(std::uint32_t offset, const std::vector<std::uint8_t>& pixels) {
    // Header bytes the firmware must not read as pixels.  Sized once and the
    // pixels copied in: GCC 12 gives a false -Warray-bounds on an insert at
    // the end of a vector that it sees was just built.
    std::vector<std::uint8_t> f(offset + pixels.size(), 0xee);
    f[0] = 'B';
    f[1] = 'M';
    for (int b = 0; b < 4; ++b) f[10 + b] = static_cast<std::uint8_t>(offset >> (8 * b));
    std::copy(pixels.begin(), pixels.end(), f.begin() + offset);
    return f;
}

}  // namespace emu::album
