/*
 * Whole-file reading and writing for the tools, with failures returned as false or -1 and a
 * message that leaves out the path. readFile takes its descriptor from openRegularFile, which
 * refuses whatever is not a regular file, and hands it to a stdio stream. Errors of
 * std::filesystem and of open() both go through pathProblem, so they read alike.
 */
#include "formats/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string pathProblem(const std::error_code& error) {
    // Comparison with std::errc goes by meaning, so it holds for codes of the system category as
    // well as the generic one.
    if (error == std::errc::no_such_file_or_directory) return "no such file or folder";
    if (error == std::errc::too_many_symbolic_link_levels) return "a symbolic link that loops";
    if (error == std::errc::filename_too_long) return "a name longer than the system allows";
    return error.message();
}

namespace {

const char* notRegular(bool folder) {
    return folder ? "a folder, not a file" : "not a regular file (a pipe, device or socket)";
}

}  // namespace

int openRegularFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) {
        error = pathProblem(ec);
        return -1;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = notRegular(std::filesystem::is_directory(status));
        return -1;
    }
    // Non-blocking, so that a FIFO put in the file's place since cannot hang
    // the open; the descriptor then says what was opened.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = pathProblem(std::error_code(errno, std::generic_category()));
        return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error = notRegular(S_ISDIR(opened.st_mode));
        close(fd);
        return -1;
    }
    // O_NONBLOCK was wanted for the open alone; the other status flags stay as they are.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error,
              std::size_t limit) {
    const int fd = openRegularFile(path, error);
    if (fd < 0) return false;
    // From here the stream owns fd and closes it on every return; only when fdopen fails is it
    // still ours to close.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(fdopen(fd, "rb"), std::fclose);
    if (!in) {
        close(fd);
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::vector<std::uint8_t> chunk(64 * 1024);
    // Asks for at most one byte past the limit, which tells a file of exactly `limit` bytes from a
    // longer one. With a limit of 10, a 10-byte file passes and an 11-byte one is refused.
    while (std::size_t n = std::fread(chunk.data(), 1, std::min(chunk.size(), limit + 1 - bytes.size()), in.get())) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (bytes.size() > limit) {
            error = "longer than " + std::to_string(limit) + " bytes";
            bytes.clear();
            return false;
        }
    }
    // fread returns 0 at the end of the file and on an error alike.
    if (std::ferror(in.get())) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the one test below covers the open, the write and
    // the flush.
    out.close();
    if (!out) {
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tools
