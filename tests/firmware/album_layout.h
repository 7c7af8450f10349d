// What the album and effect tests know of the firmware's album and images:
// the screen's bytes, the layout of album_t as the ARM compiler lays it out,
// the direction codes, a host copy of the random generator, and 4-bit BMP
// files built in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "album_map.h"

namespace emu::album {

// A screen (or a photo): rows of byte columns, two pixels a byte.
using Image = std::vector<std::uint8_t>;
constexpr int kCols = MAP_PHOTO_WIDTH / 2;  // bytes per row
constexpr int kRows = MAP_PHOTO_HEIGHT;
constexpr std::uint32_t kScreenBytes = MAP_PHOTO_BYTES;
constexpr std::uint32_t kMinCols = MAP_MIN_WIDTH / 2, kMinRows = MAP_MIN_HEIGHT, kMinBytes = MAP_MIN_BYTES;
constexpr int kPhotos = MAP_PHOTO_FILES, kMaxPhotos = MAP_MAX_PHOTOS;

// album_t and pack_t as the memory map lays them out.
constexpr std::uint32_t kPackOffset = MAP_ALBUM_PACKS;
constexpr std::uint32_t kIndexOffset = MAP_ALBUM_INDEX;
constexpr std::uint32_t kPackSize = MAP_PACK_SIZE;
constexpr std::uint32_t kMinField = MAP_PACK_MIN;
constexpr std::uint32_t kEffectField = MAP_PACK_EFFECT;
constexpr std::uint32_t kEffectNumField = MAP_PACK_EFFECT_NUM;
constexpr std::uint32_t kSenseField = MAP_PACK_SENSE;
constexpr std::uint32_t kSecsField = MAP_PACK_SECS;
constexpr std::uint32_t kAlbumSize = MAP_ALBUM_SIZE;

// Direction codes of the effects and of lcd_shift.
enum Sense : std::uint32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

// Free RAM between the photo files and the miniature files, for images the
// tests build.
constexpr std::uint32_t kScratch = 0x0c400000;
static_assert(kScratch >= MAP_PHOTO_FILES_END && kScratch >= MAP_ALBUM_END &&
              kScratch + 0x20000 <= MAP_MIN_FILES_START);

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
