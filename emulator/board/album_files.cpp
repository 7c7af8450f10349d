#include "album_files.h"

#include <filesystem>

#include "board/s3cev40.h"

namespace emu {

void placeAlbumFiles(S3cev40& board, const std::string& directory) {
    for (const tools::AlbumFile& f : tools::AlbumFiles::all()) {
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
