#include "album_files.h"

#include <filesystem>

#include "board/memory_map.h"
#include "board/s3cev40.h"

namespace emu {

namespace {

constexpr std::uint32_t kPhotoAddresses[AlbumFiles::kPhotos] = {
    0x0c210000, 0x0c220000, 0x0c230000, 0x0c240000, 0x0c250000, 0x0c260000, 0x0c270000,
    0x0c280000, 0x0c290000, 0x0c2a0000, 0x0c2b0000, 0x0c2c0000, 0x0c300000, 0x0c310000,
};
constexpr std::uint32_t kPhotoWindow = 0x10000;
constexpr std::uint32_t kMinBase = 0x0c610000;
constexpr std::uint32_t kMinWindow = 0x2000;

std::string numbered(const char* stem, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", stem, i);
    return std::string(name) + ".bmp";
}

std::array<AlbumFile, AlbumFiles::kCount> makeTable() {
    std::array<AlbumFile, AlbumFiles::kCount> t;
    for (int i = 0; i < AlbumFiles::kPhotos; ++i) {
        t[i] = {numbered("photo", i), kPhotoAddresses[i], kPhotoWindow};
        t[AlbumFiles::kPhotos + i] = {numbered("min", i), kMinBase + static_cast<std::uint32_t>(i) * kMinWindow,
                                      kMinWindow};
    }
    t[2 * AlbumFiles::kPhotos] = {"music.wav", AlbumFiles::kMusicAddress,
                                  board::kStacksFloor - AlbumFiles::kMusicAddress};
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
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error) throw LoadError(path + ": " + error.message());
        if (size > f.capacity)
            throw LoadError(path + ": " + std::to_string(size) + " bytes do not fit the " + std::to_string(f.capacity) +
                            " bytes from " + hex32(f.address));
        board.placeFile(path, f.address);
    }
}

}  // namespace emu
