// album-sim without a window: a bad script is reported before the run
// starts, a failed expectation after it, both with the file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "headless.h"
#include "support/scratch_dir.h"

namespace sim {
namespace {

TEST(Headless, ReportsScriptErrorsBeforeStartingAndFailuresAfter) {
    const tests::ScratchDir scratch;
    auto path = [&](const std::string& name) { return scratch.path(name); };
    std::ofstream(path("bad.txt")) << "wait 1\ntouch 1\n";
    std::ofstream(path("good.txt")) << "expect digit 1 within 1\nexpect digit 0\n";
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    auto errText = [&] {
        std::rewind(err);
        char buf[512] = {};
        std::size_t n = std::fread(buf, 1, sizeof buf - 1, err);
        return std::string(buf, n);
    };
    Options o;
    o.headless = true;
    o.elf = ALBUM_DIGIT_COUNTER_ELF;
    o.album = "";
    o.script = path("bad.txt");
    EXPECT_EQ(runHeadless(o, out, err), 1);
    EXPECT_EQ(errText(), "album-sim: " + path("bad.txt") + ":2: missing y\n");
    o.script = path("good.txt");
    err = std::freopen(nullptr, "w+", err);
    EXPECT_EQ(runHeadless(o, out, err), 1);
    EXPECT_EQ(errText(), "album-sim: " + path("good.txt") + ":2: expected the digit to show 0; it shows '1'\n");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace sim
