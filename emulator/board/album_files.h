// The files of a photo album as the loader places them in RAM: 14 photos
// (320 x 240, 4-bit BMP), 14 miniatures (144 x 108, 4-bit BMP) and the
// background music (16-bit stereo WAV), each at the fixed address the
// firmware reads it from (album_map.h).  An album directory holds them under the names
// photo00.bmp .. photo13.bmp, min00.bmp .. min13.bmp and music.wav
// (docs/album-format.md).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "album_map.h"

namespace emu {

class S3cev40;

struct AlbumFile {
    std::string name;        // in the album directory
    std::uint32_t address;   // where the loader places it
    std::uint32_t capacity;  // bytes up to the next file's window
};

struct AlbumFiles {
    static constexpr int kPhotos = MAP_PHOTO_FILES;
    static constexpr int kCount = 2 * kPhotos + 1;

    // Photos 0 to 13, miniatures 0 to 13, then the music.
    static const std::array<AlbumFile, kCount>& all();
    static const AlbumFile& photo(int i) { return all()[i]; }
    static const AlbumFile& miniature(int i) { return all()[kPhotos + i]; }
    static const AlbumFile& music() { return all()[2 * kPhotos]; }

    // Places every file of `directory` on the board (after its program).
    // Throws LoadError for a missing file, or one larger than its window.
    static void place(S3cev40& board, const std::string& directory);
};

}  // namespace emu
