// album-sim standing in for a board behind a JTAG GDB server
// (`--bare-board`): album-pack's load.gdb, run by gdb-multiarch as on a real
// board, resets it, loads the firmware and the album through the stub and
// enters main; the album then calibrates (the host finger answers) and
// shows its main menu.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/recorders.h"
#include "harness/screen_text.h"
#include "load_script.h"
#include "simulator_process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tests::slurp;

// The line of `script` that holds `command` alone, counted from 1.
int lineOf(const std::string& script, const std::string& command) {
    std::istringstream in(script);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line == command) return n;
    return 0;
}

TEST(GdbLoadScript, LoadsABareBoardThatThenRunsToTheMainMenu) {
    if (!tests::haveGdbMultiarch()) GTEST_SKIP() << "gdb-multiarch is not installed";
    tests::ScratchDir dir;
    const fs::path frames = dir.dir() / "frames";
    const pid_t sim = tests::startSimulator(dir.dir() / "sim.err", {"--headless", "--bare-board", "--gdb", "0", "--for",
                                                                    "20", "--record", frames.string()});
    const int port = tests::listeningPort(dir.dir() / "sim.err");
    ASSERT_NE(port, 0) << slurp(dir.dir() / "sim.err");

    std::string script, error;
    ASSERT_TRUE(pack::loadScript(ALBUM_DEFAULT_ALBUM, ALBUM_DEFAULT_FIRMWARE, "127.0.0.1:" + std::to_string(port),
                                 script, error))
        << error;
    std::ofstream(dir.dir() / "load.gdb") << script;
    const std::string command = "timeout 60 gdb-multiarch -batch -nx -x " + (dir.dir() / "load.gdb").string() + " > " +
                                (dir.dir() / "gdb.out").string() + " 2>&1";
    std::system(command.c_str());  // fails at the end: album-sim closes the connection after --for
    int status = 0;
    waitpid(sim, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir.dir() / "sim.err");

    // Every command up to the last `continue` went through; the run then
    // ended with album-sim's --for.
    const std::string out = slurp(dir.dir() / "gdb.out");
    for (const std::string& expected : {std::string("Loading section .text"), std::string("Start address"),
                                        "load.gdb:" + std::to_string(lineOf(script, "continue")) +
                                            ": Error in sourced command file:\nRemote connection closed"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;

    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(frames)) pictures.push_back(entry.path());
    ASSERT_GE(pictures.size(), 2u);
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(emu::readLcdPng(pictures.front().string()), emu::LcdFrame{})
        << "a bare board shows nothing before the load";
    emu::Firmware fw;  // for the firmware's font
    const emu::ScreenText text = emu::ScreenText::ofFirmware(fw);
    EXPECT_TRUE(text.showsAt(emu::readLcdPng(pictures.back().string()), "Configura las fotos a visualizar:", 19, 0));
}

}  // namespace
