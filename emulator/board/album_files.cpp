#include "album_files.h"

#include <filesystem>

#include "album_map.h"
#include "board/memory_map.h"
#include "board/s3cev40.h"
#include "core/file_bytes.h"

namespace emu {

namespace {

std::string numbered(const char* stem, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", stem, i);
    return std::string(name) + ".bmp";
}

std::array<AlbumFile, AlbumFiles::kCount> makeTable() {
    std::array<AlbumFile, AlbumFiles::kCount> t;
    for (int i = 0; i < AlbumFiles::kPhotos; ++i) {
        t[i] = {numbered("photo", i), static_cast<std::uint32_t>(MAP_PHOTO_FILE(i)), MAP_PHOTO_WINDOW};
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

void AlbumFiles::place(S3cev40& board, const std::string& directory) {
    for (const AlbumFile& f : all()) {
        const std::string path = (std::filesystem::path(directory) / f.name).string();
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (error) throw LoadError(path + ": " + error.message());
        if (!std::filesystem::is_regular_file(status)) throw LoadError(path + ": not a regular file");
        // The bytes read are measured, not the size the system reports: a
        // link to a file of /proc is said to hold 0 bytes.
        std::vector<std::uint8_t> bytes;
        try {
            bytes = readFileBytes(path, board::kRamSize);
        } catch (const FileError& e) {
            throw LoadError(e.what());
        }
        if (bytes.size() > f.capacity)
            throw LoadError(path + ": " + std::to_string(bytes.size()) + " bytes do not fit the " +
                            std::to_string(f.capacity) + " bytes from " + hex32(f.address));
        board.placeBytes(bytes, f.address, path);
    }
}

}  // namespace emu
