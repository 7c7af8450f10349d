#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace emu {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

// Opened without waiting (a FIFO's open would wait for a writer), then
// looked at: no name swapped between a look and the open can slip through.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> openRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileError(path + ": cannot open (" + std::strerror(errno) + ")");
    struct stat st {};
    const bool known = fstat(fd, &st) == 0;
    const int error = errno;
    if (!known || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!known) throw FileError(path + ": cannot open (" + std::strerror(error) + ")");
        if (S_ISDIR(st.st_mode)) throw FileError(path + ": is a directory, not a file");
        throw FileError(path + ": is not a regular file (" + kindOf(st.st_mode) + ")");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(fdopen(fd, "rb"), std::fclose);
    if (!in) {
        ::close(fd);
        throw FileError(path + ": cannot open (" + std::strerror(errno) + ")");
    }
    return in;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit) {
    auto in = openRegularFile(path);
    std::vector<std::uint8_t> bytes;
    // Room for what stat says, so that a large file is not copied at each
    // growth; the reads below still decide the size.
    struct stat st {};
    if (fstat(fileno(in.get()), &st) == 0 && st.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), limit + 1));
    std::uint8_t chunk[64 * 1024];
    while (std::size_t n = std::fread(chunk, 1, std::min(sizeof chunk, limit + 1 - bytes.size()), in.get())) {
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > limit) throw FileError(path + ": longer than " + std::to_string(limit) + " bytes");
    }
    if (std::ferror(in.get())) throw FileError(path + ": cannot read (" + std::strerror(errno) + ")");
    return bytes;
}

}  // namespace emu
