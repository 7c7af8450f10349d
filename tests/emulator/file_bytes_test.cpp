// Reading input files with a bound: devices, FIFOs and directories are
// refused with a reason instead of hanging or filling the host's memory.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "core/file_bytes.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

TEST(FileBytes, RefusesDirectoriesMissingFilesDevicesFifosAndLongFiles) {
    const tests::ScratchDir scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: an open for reading would wait for ever
    struct Case {
        std::string path;
        std::size_t limit;
        std::string reason;
    };
    const Case cases[] = {
        {"/", 100, "/: is a directory, not a file"},
        {"/nonexistent/file", 100, "/nonexistent/file: cannot open (No such file or directory)"},
        {"/dev/zero", 100000, "/dev/zero: is not a regular file (a character device)"},
        {fifo, 100, fifo + ": is not a regular file (a FIFO)"},
        {"/proc/self/maps", 10, "/proc/self/maps: longer than 10 bytes"},  // stat says 0 bytes
    };
    for (const Case& c : cases) {
        try {
            readFileBytes(c.path, c.limit);
            ADD_FAILURE() << c.path << ": read";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

}  // namespace
}  // namespace emu
