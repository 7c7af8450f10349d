// The files of an album folder, as album-pack and the test-album generator
// write them, album-pack --check and the emulator's loader read them, and
// the GDB script loads them onto a board: each at the fixed address the
// firmware reads it from (firmware/link/album_map.h), with the bytes up to
// the next file's window.
//
//   photo00.bmp .. photo13.bmp   320 x 240 4-bit BMP (formats/bmp4.h)
//   min00.bmp .. min13.bmp       144 x 108 4-bit BMP, the miniatures
//   music.wav                    16-bit stereo PCM (formats/wav.h)
//
// docs/album-format.md describes the folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "album_map.h"

namespace tools {

struct AlbumFile {
    std::string name;        // in the album folder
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
};

}  // namespace tools
