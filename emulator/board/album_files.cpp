#include "album_files.h"

#include <filesystem>

#include "board/s3cev40.h"

namespace emu {

void placeAlbumFiles(S3cev40& board, const std::string& directory) {
    for (const tools::AlbumFile& f : tools::AlbumFiles::all()) {
        const std::string path = (std::filesystem::path(directory) / f.name).string();
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (error) throw LoadError(path + ": " + error.message());
        if (!std::filesystem::is_regular_file(status)) throw LoadError(path + ": not a regular file");
        // The bytes read are measured, not the size the system reports: a
        // link to a file of /proc is said to hold 0 bytes.
        const std::vector<std::uint8_t> bytes = ramFileBytes(path);
        if (bytes.size() > f.capacity)
            throw LoadError(path + ": " + std::to_string(bytes.size()) + " bytes do not fit the " +
                            std::to_string(f.capacity) + " bytes from " + hex32(f.address));
        board.placeBytes(bytes, f.address, path);
    }
}

}  // namespace emu
