/*
 * Builds once, on first use, the table that pairs each album file's name with the address and
 * window size given by the MAP_ macros.
 */
#include "formats/album_files.h"

#include <cstdio>

namespace tools {

namespace {

// "photo07.bmp"
std::string numbered(const char* stem, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d.bmp", stem, i);
    return name;
}

std::array<AlbumFile, AlbumFiles::kCount> makeTable() {
    std::array<AlbumFile, AlbumFiles::kCount> t;
    for (int i = 0; i < AlbumFiles::kPhotos; ++i) {
        t[i] = {numbered("photo", i), static_cast<std::uint32_t>(MAP_PHOTO_FILE(i)), MAP_PHOTO_WINDOW};
        // Miniature i follows photo i by kPhotos entries, as miniature() expects; with 14 photos,
        // min03.bmp is entry 17.
        t[AlbumFiles::kPhotos + i] = {numbered("min", i), static_cast<std::uint32_t>(MAP_MIN_FILE(i)), MAP_MIN_WINDOW};
    }
    t[2 * AlbumFiles::kPhotos] = {"music.wav", MAP_MUSIC_FILE, MAP_MUSIC_END - MAP_MUSIC_FILE};
    return t;
}

}  // namespace

const std::array<AlbumFile, AlbumFiles::kCount>& AlbumFiles::all() {
    static const std::array<AlbumFile, kCount> table = makeTable();
    return table;
}

}  // namespace tools
