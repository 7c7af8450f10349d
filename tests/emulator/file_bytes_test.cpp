// Reading input files with a bound: devices and directories are refused
// with a reason instead of hanging or filling the host's memory.
#include <gtest/gtest.h>

#include <string>

#include "core/file_bytes.h"

namespace emu {
namespace {

TEST(FileBytes, RefusesDirectoriesMissingFilesAndEndlessInput) {
    struct Case {
        const char* path;
        std::size_t limit;
        const char* reason;
    };
    const Case cases[] = {
        {"/", 100, "/: is a directory, not a file"},
        {"/nonexistent/file", 100, "/nonexistent/file: cannot open (No such file or directory)"},
        {"/dev/zero", 100000, "/dev/zero: longer than 100000 bytes"},
    };
    for (const Case& c : cases) {
        try {
            readFileBytes(c.path, c.limit);
            ADD_FAILURE() << c.path << ": read";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
    EXPECT_TRUE(readFileBytes("/dev/null", 0).empty());
}

}  // namespace
}  // namespace emu
