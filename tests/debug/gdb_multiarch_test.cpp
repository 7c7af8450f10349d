// A session with Debian's gdb-multiarch in batch mode against
// `album-sim --headless --gdb 0 --gdb-wait`: connect, break, print a
// global, step, call firmware functions, continue to a second breakpoint,
// look at a banked register, return past the calibration and the main menu
// to photoSlider, set a watchpoint, detach (album-sim then ends the run).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "simulator_process.h"

namespace {

namespace fs = std::filesystem;
using tests::slurp;

TEST(GdbMultiarch, BreakPrintStepCallContinueAndDetach) {
    if (!tests::haveGdbMultiarch()) GTEST_SKIP() << "gdb-multiarch is not installed";
    // The process id in the name keeps test processes that run at the same time out of each
    // other's logs and scripts.
    const fs::path dir = fs::temp_directory_path() / ("album-gdb-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Port 0 leaves the choice of a free port to the system, so the number has to be read back
    // from the simulator's log before the script can be written.
    const pid_t sim = tests::startSimulator(dir / "sim.err",
                                            {"--headless", "--album", ALBUM_DEFAULT_ALBUM, "--gdb", "0", "--gdb-wait"});
    const int port = tests::listeningPort(dir / "sim.err");
    ASSERT_NE(port, 0) << slurp(dir / "sim.err");

    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before GDB opens it. The order of the commands matters to the checks below: GDB numbers
    // breakpoints and printed values as they come, so sys_init is breakpoint 1, timers_init is 2
    // and loadingText is $1. A break or print added ahead of them shifts those numbers.
    std::ofstream(dir / "session.gdb") << "set pagination off\n"
                                          "set confirm off\n"
                                          "target remote 127.0.0.1:"
                                       << port
                                       << "\n"
                                          "break sys_init\n"
                                          "continue\n"
                                          "print loadingText\n"
                                          "next\n"
                                          "stepi\n"
                                          "print int32ToString(-5)\n"
                                          "break timers_init\n"
                                          "continue\n"
                                          "info registers sp_irq\n"
                                          // Past the calibration and the main menu
                                          // without a finger: GDB returns from them.
                                          "break ts_init\n"
                                          "continue\n"
                                          "return\n"
                                          "break menuPrincipal\n"
                                          "continue\n"
                                          "return\n"
                                          "break photoSlider\n"
                                          "continue\n"
                                          "print album.index\n"
                                          "call coordToVol(162)\n"
                                          "next\n"
                                          "watch album.index\n"
                                          "delete\n"
                                          "detach\n";
    // -nx keeps a user's own gdbinit out of the session. A session that hangs is ended after 60
    // seconds, and timeout then exits with 124, which fails the check below.
    const std::string command = "timeout 60 gdb-multiarch -batch -nx -x " + (dir / "session.gdb").string() + " " +
                                ALBUM_DEFAULT_FIRMWARE + " > " + (dir / "gdb.out").string() + " 2>&1";
    // In batch mode GDB leaves a sourced script at its first failing command and exits nonzero, so
    // 0 here means that every command went through, including those whose output is not looked at.
    EXPECT_EQ(std::system(command.c_str()), 0);
    int status = 0;
    // No --for limits this run: it is the script's detach that lets this wait return.
    waitpid(sim, &status, 0);
    const std::string out = slurp(dir / "gdb.out");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "album-sim ends when GDB detaches\n"
                                                               << slurp(dir / "sim.err");
    // Each text is searched for on its own, so their order in the output is not checked. The "-5"
    // is matched without its value number.
    for (const char* expected :
         {"Breakpoint 1, sys_init ()", "$1 = \"Cargando imagenes...\"", "\"-5\"", "Breakpoint 2, timers_init ()",
          "sp_irq         0xc7ff400", "[Inferior 1 (Remote target) detached]"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    // Failed EXPECTs do not leave the test, so the directory goes even then; the failure messages
    // carry the logs' text for that reason.
    fs::remove_all(dir);
}

}  // namespace
