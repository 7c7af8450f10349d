// Little-endian byte building and reading for the album's file formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

class ByteWriter {
public:
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void text(const char* s) {
        while (*s) u8(static_cast<std::uint8_t>(*s++));
    }
    std::vector<std::uint8_t> bytes;
};

inline std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// "0x0c210000": an address as the docs and the manifest write it.
std::string hex32(std::uint32_t v);

// Whole-file I/O; false with `error` set ("cannot open: No such file ...").
// A read takes at most `limit` bytes: a longer file, a device (/dev/zero)
// or a pipe that does not end is refused ("longer than 268435456 bytes")
// once limit + 1 bytes are read, and so is a directory.
constexpr std::size_t kMaxInputFile = std::size_t{256} << 20;
bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
              std::size_t limit = kMaxInputFile);
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace tools
