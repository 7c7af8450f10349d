// Reading a whole input file with a bound, so that a device (/dev/zero), a
// pipe that never ends or a file far larger than anything the board can
// hold is refused instead of filling the host's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace emu {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of `path`, at most `limit` of them.  Throws FileError ("path:
// reason") for a directory, a file that cannot be opened or read, and one
// longer than `limit` (found after reading limit + 1 bytes, so that pipes
// and devices are bounded as files are).
std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit);

}  // namespace emu
