// Our ARM core against QEMU's translator on the same bare-metal loops
// (bench/loops/*.S: ALU, stores, loads, a memcpy, a branchy loop, each in
// ARM and in Thumb), in guest instructions per wall second, side by side:
//
//   QEMU TCG   qemu-system-arm (versatilepb, ARM926, no icount), where it is
//              installed (scripts/bootstrap installs it); its column is
//              left out where it is not.  Its start-up is measured on a run
//              of 4 iterations and taken off.
//   alone      our core alone: ArmInterpreter with its translator, no observer.
//   board      our core as the board runs it: BoardCpu (fast-forward on),
//              the data sheet's timing with the boot ROM's memory
//              controller settings, in slices of 10 virtual ms (the
//              slideshow has some 60 a virtual second).
//
// Every engine runs the same image with the same iteration count.  Our
// cores must run exactly the loop's instruction count (the frame's and the
// loop's, as bench/loops/*.S state them); every engine must end with the
// same r0-r12, which depend on every iteration (QEMU counts no instructions
// without icount, so its registers stand for its count).  A mismatch is an
// error: the benchmark exits 1.
//
// usage: loop_bench [--quick] [--csv] [LOOP...]
//   --quick  about 2 M instructions a loop instead of 1,000 M (the test
//            suite's run: the counts and registers checked, the figures
//            meaningless)
//   --csv    one line per loop and engine: loop,engine,instructions,value,unit
//   LOOP     only these loops (default: all)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/board_cpu.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace {

// A loop program and its instruction count: `frame` (the shared start and
// end, bench/loops/frame.inc) plus `perFourIterations` for every 4
// iterations (the branchy loops' iterations differ by the count's low
// bits: the benchmark runs multiples of 4).
struct LoopProgram {
    const char* name;
    const char* label;
    std::uint64_t frame;
    std::uint64_t perFourIterations;

    std::uint64_t instructions(std::uint64_t iterations) const { return frame + perFourIterations * (iterations / 4); }
};

constexpr std::uint64_t kArmFrame = 19, kThumbFrame = 23;

constexpr LoopProgram kLoops[] = {
    {"alu", "ALU loop", kArmFrame, 4 * 5},
    {"store", "store loop", kArmFrame, 4 * 5},
    {"load", "load loop", kArmFrame, 4 * 6},
    {"memcpy", "memcpy (LDR/STR)", kArmFrame, 4 * 261},
    {"branchy", "branchy loop", kArmFrame, 32},
    {"thumb_alu", "Thumb ALU loop", kThumbFrame, 4 * 5},
    {"thumb_store", "Thumb store loop", kThumbFrame, 4 * 5},
    {"thumb_load", "Thumb load loop", kThumbFrame, 4 * 6},
    {"thumb_memcpy", "Thumb memcpy (LDR/STR)", kThumbFrame, 4 * 260},
    {"thumb_branchy", "Thumb branchy loop", kThumbFrame, 30},
};

constexpr std::uint32_t kBase = 0x0c000000;         // the board's SDRAM
constexpr std::uint32_t kIterationsAt = 8;          // offset of the count in the image
constexpr std::uint32_t kRegistersAt = 0x0c00ff00;  // where the frame stores r0-r12
constexpr std::uint32_t kRamBytes = 1u << 20;
constexpr std::size_t kRegisterBytes = 13 * 4;
using Registers = std::array<std::uint32_t, 13>;

struct Options {
    bool quick = false;  // --quick
    bool csv = false;    // --csv
    std::vector<std::string> only;
};

// What an engine did with a loop: its count (ours; QEMU's is not known),
// its final registers and its rate.
struct Outcome {
    std::optional<std::uint64_t> instructions;
    Registers registers{};
    double millionsPerSecond = 0;
};

double wallSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::uint8_t> loadImage(const LoopProgram& loop, std::uint64_t iterations) {
    const std::string path = std::string(ALBUM_BENCH_LOOPS) + "/" + loop.name + ".bin";
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < kIterationsAt + 4) throw std::runtime_error("cannot read the loop image " + path);
    const auto count = static_cast<std::uint32_t>(iterations);
    std::memcpy(image.data() + kIterationsAt, &count, 4);
    return image;
}

Registers registersIn(const std::vector<std::uint8_t>& ram) {
    Registers r;
    std::memcpy(r.data(), ram.data() + (kRegistersAt - kBase), kRegisterBytes);
    return r;
}

// One of our cores on the image, in slices of `slice`: the program's first
// SVC ends the run.  Core is ArmInterpreter (the core alone) or BoardCpu
// (as the board runs it).
template <typename Core>
Outcome runOurs(const std::vector<std::uint8_t>& image, emu::VirtualTime slice) {
    emu::Log log;
    log.setSink(nullptr);
    emu::Timing timing;
    emu::Bus bus(log, [] { return std::string("loop_bench"); });
    std::vector<std::uint8_t> ram(kRamBytes);
    std::copy(image.begin(), image.end(), ram.begin());
    bool done = false;
    auto cpu = [&] {
        if constexpr (std::is_same_v<Core, emu::BoardCpu>)
            return std::make_unique<Core>(timing, bus, log);
        else
            return std::make_unique<Core>(timing, bus);
    }();
    const auto stop = [&](emu::Exception) {
        done = true;
        cpu->requestStop();
    };
    if constexpr (std::is_same_v<Core, emu::BoardCpu>) {
        cpu->mapMemory(kBase, ram, true);
        cpu->setExceptionObserver(stop);
    } else {
        cpu->mapMemory(kBase, ram.data(), kRamBytes, true);
        cpu->onException = stop;
    }
    cpu->setPc(kBase);
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
        timing.setSliceEnd(timing.now() + slice);
        cpu->run();
    }
    const double wall = wallSince(start);
    return {timing.instructions(), registersIn(ram), static_cast<double>(timing.instructions()) / wall / 1e6};
}

std::optional<std::string> qemuPath() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string dirs = path;
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/qemu-system-arm";
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

// One run of QEMU on `image`: the registers the program writes out (its
// semihosted console, QEMU's standard output) and the wall time.
std::pair<Registers, double> runQemuOnce(const std::string& qemu, const std::vector<std::uint8_t>& image) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("loop_bench." + std::to_string(::getpid()) + ".bin");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const std::string load = "loader,file=" + file.string() + ",addr=0x0c000000,force-raw=on";
    const std::vector<std::string> args = {qemu,
                                           "-M",
                                           "versatilepb",
                                           "-m",
                                           "256M",
                                           "-nographic",
                                           "-monitor",
                                           "none",
                                           "-serial",
                                           "none",
                                           "-audiodev",
                                           "none,id=none",
                                           "-semihosting-config",
                                           "enable=on,target=native",
                                           "-device",
                                           load,
                                           "-device",
                                           "loader,addr=0x0c000000,cpu-num=0"};
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(out[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(qemu.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::vector<std::uint8_t> written;
    std::uint8_t buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) written.insert(written.end(), buffer, buffer + n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double wall = wallSince(start);
    fs::remove(file);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || written.size() != kRegisterBytes)
        throw std::runtime_error("qemu-system-arm did not run the loop to its end");
    Registers r;
    std::memcpy(r.data(), written.data(), kRegisterBytes);
    return {r, wall};
}

// QEMU's rate over the loop's instructions beyond those of a 4-iteration
// run, which stands for its start-up and exit.
Outcome runQemu(const std::string& qemu, const LoopProgram& loop, std::uint64_t iterations) {
    const double startUp = runQemuOnce(qemu, loadImage(loop, 4)).second;
    const auto [registers, wall] = runQemuOnce(qemu, loadImage(loop, iterations));
    const auto instructions = static_cast<double>(loop.instructions(iterations) - loop.instructions(4));
    return {std::nullopt, registers, instructions / std::max(wall - startUp, 1e-6) / 1e6};
}

std::string hexRegisters(const Registers& r) {
    std::string text;
    char word[12];
    for (std::uint32_t v : r) {
        std::snprintf(word, sizeof word, " %08x", v);
        text += word;
    }
    return text;
}

// Checks an engine's outcome against the loop's count and the first
// engine's registers.
void check(const LoopProgram& loop, const char* engine, const Outcome& o, std::uint64_t expected,
           const Registers& reference) {
    if (o.instructions && *o.instructions != expected)
        throw std::runtime_error(std::string(loop.name) + " on " + engine + ": " + std::to_string(*o.instructions) +
                                 " instructions, the loop has " + std::to_string(expected));
    if (o.registers != reference)
        throw std::runtime_error(std::string(loop.name) + " on " + engine + " ends with r0-r12" +
                                 hexRegisters(o.registers) + ", against" + hexRegisters(reference));
}

std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// One loop's figures: a CSV line per engine, or a row of the table.
void printRow(const Options& o, const LoopProgram& loop, std::uint64_t instructions, const Outcome& alone,
              const Outcome& board, const std::optional<Outcome>& qemu) {
    if (o.csv) {
        const auto line = [&](const char* engine, double value) {
            std::printf("%s,%s,%llu,%.1f,M instructions/s\n", loop.name, engine,
                        static_cast<unsigned long long>(instructions), value);
        };
        if (qemu) line("qemu", qemu->millionsPerSecond);
        line("alone", alone.millionsPerSecond);
        line("board", board.millionsPerSecond);
    } else {
        std::printf("%-24s %15s", loop.label, grouped(instructions).c_str());
        if (qemu)
            std::printf(" %11.0f", qemu->millionsPerSecond);
        else
            std::printf(" %11s", "-");
        std::printf(" %11.0f %11.0f", alone.millionsPerSecond, board.millionsPerSecond);
        if (qemu)
            std::printf(" %12.2f\n", board.millionsPerSecond / qemu->millionsPerSecond);
        else
            std::printf("\n");
    }
    std::fflush(stdout);
}

// Runs `loop` on every engine and checks them; the ratio of the board's
// core to QEMU, where QEMU ran.
std::optional<double> runLoop(const Options& o, const LoopProgram& loop, const std::optional<std::string>& qemu) {
    const std::uint64_t target = o.quick ? 2'000'000 : 1'000'000'000;
    const std::uint64_t iterations = std::max<std::uint64_t>(4, target / loop.perFourIterations * 4);
    const std::uint64_t expected = loop.instructions(iterations);
    const std::vector<std::uint8_t> image = loadImage(loop, iterations);
    const Outcome alone = runOurs<emu::ArmInterpreter>(image, emu::seconds(1000));
    const Outcome board = runOurs<emu::BoardCpu>(image, emu::milliseconds(10));
    check(loop, "our core alone", alone, expected, alone.registers);
    check(loop, "our core on the board", board, expected, alone.registers);
    std::optional<Outcome> reference;
    if (qemu) {
        reference = runQemu(*qemu, loop, iterations);
        check(loop, "QEMU", *reference, expected, alone.registers);
    }
    printRow(o, loop, expected, alone, board, reference);
    if (!reference) return std::nullopt;
    return board.millionsPerSecond / reference->millionsPerSecond;
}

int run(const Options& o) {
    const std::optional<std::string> qemu = qemuPath();
    if (o.csv) {
        std::printf("loop,engine,instructions,value,unit\n");
    } else {
        if (!qemu) std::printf("qemu-system-arm is not installed (scripts/bootstrap installs it): no QEMU column\n");
        std::printf("%-24s %15s %11s %11s %11s %12s\n", "M instructions/s", "instructions", "QEMU TCG", "core alone",
                    "as on board", "board/QEMU");
    }
    double inverseSum = 0;
    int ratios = 0;
    for (const LoopProgram& loop : kLoops) {
        if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), loop.name) == o.only.end()) continue;
        if (const std::optional<double> ratio = runLoop(o, loop, qemu)) {
            inverseSum += 1 / *ratio;
            ++ratios;
        }
    }
    if (ratios != 0 && !o.csv) std::printf("board/QEMU, harmonic mean over the loops: %.2f\n", ratios / inverseSum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            o.quick = true;
        } else if (arg == "--csv") {
            o.csv = true;
        } else if (std::any_of(std::begin(kLoops), std::end(kLoops),
                               [&](const LoopProgram& l) { return arg == l.name; })) {
            o.only.push_back(arg);
        } else {
            std::string names;
            for (const LoopProgram& l : kLoops) names += std::string(names.empty() ? "" : "|") + l.name;
            std::fprintf(stderr, "loop_bench: unknown argument '%s'\nusage: loop_bench [--quick] [--csv] [%s ...]\n",
                         arg.c_str(), names.c_str());
            return 2;
        }
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loop_bench: %s\n", e.what());
        return 1;
    }
}
