/*
 * Formats addresses and moves whole files between disk and byte vectors, reporting failures as
 * text without the path, which the caller can add.
 */
#include "formats/bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace tools {

std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
              std::size_t limit) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = "a folder, not a file";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::vector<std::uint8_t> chunk(64 * 1024);
    // Asking for up to limit + 1 bytes tells a file of exactly limit bytes from a longer one: with
    // limit 10, an eleventh byte means refusal.
    while (std::size_t n = std::fread(chunk.data(), 1, std::min(chunk.size(), limit + 1 - bytes.size()), in.get())) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (bytes.size() > limit) {
            error = "longer than " + std::to_string(limit) + " bytes";
            bytes.clear();
            return false;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(in.get())) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails this late, as on a full disk, is
    // still caught by the test below.
    out.close();
    if (!out) {
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tools
