// The tools' whole-file reads are bounded: a file past the bound, a device
// that never ends and a folder are refused with a reason, not read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bytes.h"
#include "support/scratch_dir.h"

namespace tools {
namespace {

TEST(ReadFile, ReadsUpToItsBoundAndRefusesMore) {
    ::tests::ScratchDir dir;
    std::string error;
    ASSERT_TRUE(writeFile(dir.path("ten"), std::vector<std::uint8_t>(10, 7), error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readFile(dir.path("ten"), bytes, error, 10)) << error;
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 7));

    const struct {
        std::string path;
        std::size_t limit;
        const char* error;
    } refused[] = {
        {dir.path("ten"), 9, "longer than 9 bytes"},
        {"/dev/zero", 1 << 20, "longer than 1048576 bytes"},
        {dir.dir().string(), kMaxInputFile, "a folder, not a file"},
        {dir.path("none"), kMaxInputFile, "cannot open: No such file or directory"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(readFile(r.path, bytes, error, r.limit)) << r.path;
        EXPECT_EQ(error, r.error) << r.path;
    }
}

}  // namespace
}  // namespace tools
