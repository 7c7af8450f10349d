// The tools' whole-file reads: only regular files are opened (a FIFO with
// no writer would hang the open), and the read is bounded by what is read,
// not by the size the system reports for the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "support/scratch_dir.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

TEST(ReadFile, ReadsUpToItsBoundAndRefusesMore) {
    ::tests::ScratchDir dir;
    std::string error;
    ASSERT_TRUE(writeFile(dir.path("ten"), std::vector<std::uint8_t>(10, 7), error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFile(dir.path("ten"), bytes, error, 10)) << error;
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 7));

    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    fs::create_symlink("loop", dir.dir() / "loop");
    const std::string kallsyms = "/proc/kallsyms";  // its size is said to be 0
    const struct {
        std::string path;
        std::size_t limit;
        const char* error;
    } refused[] = {
        {dir.path("ten"), 9, "longer than 9 bytes"},
        {"/dev/zero", 1 << 20, "not a regular file (a pipe, device or socket)"},
        {dir.path("fifo"), kMaxInputFile, "not a regular file (a pipe, device or socket)"},
        {dir.dir().string(), kMaxInputFile, "a folder, not a file"},
        {dir.path("none"), kMaxInputFile, "no such file or folder"},
        {dir.path("loop"), kMaxInputFile, "a symbolic link that loops"},
        {dir.path(std::string(300, 'n')), kMaxInputFile, "a name longer than the system allows"},
        {kallsyms, 4096, "longer than 4096 bytes"},
    };
    for (const auto& r : refused) {
        if (r.path == kallsyms && !fs::exists(kallsyms)) continue;
        EXPECT_FALSE(readFile(r.path, bytes, error, r.limit)) << r.path;
        EXPECT_EQ(error, r.error) << r.path;
    }
}

}  // namespace
}  // namespace tools
