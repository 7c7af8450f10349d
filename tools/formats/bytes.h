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

// What is wrong with a path the person named, in one form for every input
// of every tool: "no such file or folder", "a symbolic link that loops",
// "a name longer than the system allows", or the system's own words.
std::string pathProblem(const std::error_code& error);

// Opens an input file for reading: only a regular file (after links), so
// that a FIFO without a writer, a device or a socket is refused before it
// is opened, and checked again on the open descriptor.  The descriptor, or
// -1 with `error` set ("a folder, not a file", pathProblem()...).
int openRegularFile(const std::filesystem::path& path, std::string& error);

// Whole-file I/O; false with `error` set ("no such file or folder").  The
// file must be a regular one (openRegularFile), and a read takes at most
// `limit` bytes, whatever its size is said to be: a longer file, or one
// whose reported size is wrong (/proc/kallsyms: 0), is refused ("longer
// than 268435456 bytes") once limit + 1 bytes are read.
constexpr std::size_t kMaxInputFile = std::size_t{256} << 20;
bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
              std::size_t limit = kMaxInputFile);
bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace tools
