// Reading a whole input file with a bound, so that a device (/dev/zero), a
// FIFO with no writer or a file far larger than anything the board can hold
// is refused instead of hanging or filling the host's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace emu {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of `path`, at most `limit` of them.  Throws FileError ("path:
// reason") for a directory or anything else that is not a regular file (a
// FIFO, a device, a socket: told before any byte is read, so a FIFO
// without a writer does not hang), a file that cannot be opened or read,
// and one longer than `limit` (found after reading limit + 1 bytes, since
// what stat says of a size may be wrong: /proc files say 0).
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit);

// `path` open for reading, refused as readFileBytes refuses what is not a
// regular file, for a reader that takes a FILE (libpng).
std::unique_ptr<std::FILE, int (*)(std::FILE*)> openRegularFile(const std::string& path);

}  // namespace emu
