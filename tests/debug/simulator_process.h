// album-sim as a process of its own for the tests that talk to its GDB stub
// with a real gdb-multiarch: started with a port of its choosing, its stderr
// in a file the test reads the port from.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tests {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `album-sim ARGS...` (at most two minutes of it) with its stderr in
// `errFile` and its stdout dropped; its pid.
inline pid_t startSimulator(const std::filesystem::path& errFile, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        std::vector<const char*> argv = {"timeout", "120", ALBUM_SIM};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        execv("/usr/bin/timeout", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    return pid;
}

// The port album-sim says it listens on, or 0 when it never says.
inline int listeningPort(const std::filesystem::path& errFile) {
    const std::regex line("listening on 127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 200; ++i) {
        std::smatch m;
        const std::string text = slurp(errFile);
        if (std::regex_search(text, m, line)) return std::stoi(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

inline bool haveGdbMultiarch() { return std::system("command -v gdb-multiarch >/dev/null 2>&1") == 0; }

}  // namespace tests
