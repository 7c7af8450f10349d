/*
 * Reads a file in chunks into one vector, turning failures into FileError; the handle is closed
 * also when an exception leaves.
 */
#include "file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace emu {

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw FileError(path + ": is a directory, not a file");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) throw FileError(path + ": cannot open (" + std::strerror(errno) + ")");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[64 * 1024];
    // Asks for at most one byte past the limit: with limit 4, a fifth byte read proves the file
    // too long.
    while (std::size_t n = std::fread(chunk, 1, std::min(sizeof chunk, limit + 1 - bytes.size()), in.get())) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > limit) throw FileError(path + ": longer than " + std::to_string(limit) + " bytes");
    }
    // fread returns 0 at the end and on failure alike; only ferror tells them apart.
    if (std::ferror(in.get())) throw FileError(path + ": cannot read (" + std::strerror(errno) + ")");
    return bytes;
}

}  // namespace emu
