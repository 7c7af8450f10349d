// The emulator's speed and the firmware's timing, measured: one runner for
// every figure the docs quote (docs/fast-forward.md, docs/emulator/arm-core.md).
//
//   core      the ARM core alone on an ALU loop and on a store loop, with the
//             data sheet's timing and the flat one: emulated instructions
//             per wall second
//   hold      the product's hold between two photos (its calibrated delay),
//             with the loop fast-forward on and off
//   headless  the slideshow from reset with a host finger past the
//             calibration, virtual seconds per wall second (median of runs),
//             the core's slices and the instructions it ran and skipped
//             (fast-forwarded) per virtual second, under both timings
//   window    album-sim's window at 1x: the share of one host core it takes
//             over 30 wall seconds in the slideshow, with its sound and
//             muted
//   sound     the music's cost: the slideshow from reset headless with no
//             music (an empty "data" chunk), with the music playing, and
//             with the music taken by a listener as --audio-out and the
//             window take it, CPU seconds (the best of runs)
//   effects   each transition effect's virtual duration under both timings
//   lcd       host time per frame the LCD model scans: unchanged frames
//             (compared, not decoded), frames changed in one line and in
//             every line (the changed lines decoded)
//
// usage: emulator_bench [--csv] [--quick] [NAME...]
//   --csv    one line per figure: benchmark,case,value,unit
//   --quick  short spans and one run each (the test suite's smoke run)
//   NAME     only these benchmarks (default: all)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/bootrom/layout.h"
#include "cpu/interpreter/arm_interpreter.h"
#include "harness/album/auto_calibrator.h"
#include "harness/album/effects.h"
#include "harness/album/main_menu.h"
#include "harness/firmware.h"
#include "harness/input_schedule.h"
#include "harness/session.h"
#include "window.h"

namespace {

struct Options {
    bool csv = false;    // --csv
    bool quick = false;  // --quick
    std::vector<std::string> only;
};

class Report {
public:
    explicit Report(bool csv) : csv_(csv) {
        if (csv_) std::printf("benchmark,case,value,unit\n");
    }
    void add(const std::string& benchmark, const std::string& what, double value, const char* unit) {
        if (csv_)
            std::printf("%s,%s,%.3f,%s\n", csvField(benchmark).c_str(), csvField(what).c_str(), value,
                        csvField(unit).c_str());
        else
            std::printf("%-9s %-44s %14.2f %s\n", benchmark.c_str(), what.c_str(), value, unit);
        std::fflush(stdout);
    }

private:
    // A field with a comma or a quote (most cases name their timing after a
    // comma) is quoted, its quotes doubled.
    static std::string csvField(const std::string& text) {
        if (text.find_first_of(",\"") == std::string::npos) return text;
        std::string quoted = "\"";
        for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    }

    bool csv_;
};

double wallSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char* timingName(bool flat) { return flat ? "flat 4 cycles" : "data sheet"; }

// A loop of five instructions in RAM, run by the bare core.
void coreLoop(Report& report, const Options& o, const char* what, const std::vector<std::uint32_t>& code, bool flat) {
    emu::Log log;
    log.setSink(nullptr);
    emu::Timing timing;
    emu::Bus bus(log, [] { return std::string("bench"); });
    emu::ArmInterpreter cpu(timing, bus);
    std::vector<std::uint8_t> ram(1u << 20);
    cpu.mapMemory(0x0c000000, ram.data(), static_cast<std::uint32_t>(ram.size()), true);
    std::memcpy(ram.data(), code.data(), 4 * code.size());
    const std::uint64_t n = o.quick ? 2'000'000 : 200'000'000;
    cpu.setReg(0, 0x0c080000);
    cpu.setReg(4, static_cast<std::uint32_t>(n / code.size()));
    cpu.setPc(0x0c000000);
    cpu.setFlatTiming(flat);
    timing.setSliceEnd(emu::seconds(100'000));
    const auto start = std::chrono::steady_clock::now();
    cpu.run(n);
    report.add("core", std::string(what) + ", " + timingName(flat), static_cast<double>(n) / wallSince(start) / 1e6,
               "M instructions/s");
}

void core(Report& report, const Options& o) {
    // add r1, r1, r2; add r2, r2, #1; eor r3, r3, r1; subs r4, r4, #1; bne
    const std::vector<std::uint32_t> alu = {0xe0811002, 0xe2822001, 0xe0233001, 0xe2544001, 0x1afffffa};
    // str r1, [r0]; add r1, r1, #1; str r1, [r0, #4]; subs r4, r4, #1; bne
    const std::vector<std::uint32_t> store = {0xe5801000, 0xe2811001, 0xe5801004, 0xe2544001, 0x1afffffa};
    for (bool flat : {false, true}) {
        coreLoop(report, o, "ALU loop", alu, flat);
        coreLoop(report, o, "store loop (2 stores in 5)", store, flat);
    }
}

void hold(Report& report, const Options& o) {
    for (bool skipping : {true, false}) {
        emu::Firmware fw;
        fw.board().cpu().setLoopSkipping(skipping);
        emu::AutoCalibrator finger(fw.board());
        emu::InputSchedule in(fw.board());
        emu::leaveMainMenu(fw, in);
        fw.runUntil("photoSlider", emu::seconds(30));
        fw.runUntil("sw_delay_s", emu::seconds(30));
        const emu::VirtualTime span = o.quick ? emu::milliseconds(200) : emu::seconds(2);
        const std::uint64_t before = fw.board().timing().instructions();
        const auto start = std::chrono::steady_clock::now();
        fw.run(span);
        const double wall = wallSince(start);
        const auto instructions = static_cast<double>(fw.board().timing().instructions() - before);
        const std::string what = skipping ? "fast-forward on" : "fast-forward off";
        report.add("hold", what, instructions / wall / 1e6, "M instructions/s");
        report.add("hold", what, emu::toMilliseconds(span) / 1000 / wall, "x real time");
    }
}

void headless(Report& report, const Options& o) {
    const double seconds = o.quick ? 2 : 60;
    for (bool flat : {false, true}) {
        std::vector<double> ratios;
        double slices = 0, run = 0, skipped = 0;
        for (int i = 0; i < (o.quick ? 1 : 3); ++i) {
            emu::Session session;
            emu::BoardCpu& cpu = session.board().cpu();
            cpu.setFlatTiming(flat);
            emu::InputSchedule in(session.board());
            emu::leaveMainMenu(session.firmware(), in);  // into the slideshow
            const std::uint64_t slices0 = session.board().timing().slices();
            const std::uint64_t instructions0 = session.board().timing().instructions();
            const std::uint64_t skipped0 = cpu.skippedInstructions();
            const auto start = std::chrono::steady_clock::now();
            session.runUntil(session.now() + static_cast<emu::VirtualTime>(seconds * 1e12));
            ratios.push_back(seconds / wallSince(start));
            slices = static_cast<double>(session.board().timing().slices() - slices0) / seconds;
            skipped = static_cast<double>(cpu.skippedInstructions() - skipped0) / seconds;
            run = static_cast<double>(session.board().timing().instructions() - instructions0) / seconds - skipped;
        }
        const std::string what = std::string("slideshow, ") + timingName(flat);
        report.add("headless", what + ", median", median(ratios), "x real time");
        report.add("headless", what + ", core slices", slices, "per virtual s");
        report.add("headless", what + ", instructions run", run / 1e3, "k per virtual s");
        report.add("headless", what + ", instructions skipped", skipped / 1e3, "k per virtual s");
    }
}

void window(Report& report, const Options& o) {
    // Without a display, SDL's offscreen video and its dummy audio driver,
    // which takes the queued sound at the device's pace, so that the sound
    // path runs as with a device.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    for (bool mute : {false, true}) {
        emu::Session session;
        emu::InputSchedule in(session.board());
        emu::leaveMainMenu(session.firmware(), in);
        sim::Options options;
        options.mute = mute;
        sim::Window win(session, options);
        const double wallSeconds = o.quick ? 1 : 30;
        const double cpu0 = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        win.run(nullptr, wallSeconds);
        report.add("window", mute ? "album-sim at 1x, muted" : "album-sim at 1x, with sound",
                   100 * (cpuSeconds() - cpu0) / wallSince(start), "% of one core");
    }
}

// The default album with no music (a WAV whose "data" chunk is empty), in a
// folder of its own.
std::string albumWithoutMusic() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("emulator_bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(ALBUM_DEFAULT_ALBUM))
        if (f.path().filename() != "music.wav")
            fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    // 16-bit stereo at 31250 Hz, 0 bytes of samples.
    static const unsigned char header[44] = {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                             ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0x12, 0x7a, 0,   0,   0x48, 0xe8,
                                             1,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    std::ofstream(dir / "music.wav", std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    return dir.string();
}

void sound(Report& report, const Options& o) {
    const double seconds = o.quick ? 2 : 60;
    const std::string silentAlbum = albumWithoutMusic();
    enum class Music { None, Playing, Listened };
    const char* names[] = {"slideshow, no music", "slideshow, music playing", "slideshow, music to a listener"};
    for (Music m : {Music::None, Music::Playing, Music::Listened}) {
        double best = 1e9;
        for (int run = 0; run < (o.quick ? 1 : 3); ++run) {
            emu::SessionOptions options;
            if (m == Music::None) options.album = silentAlbum;
            emu::Session session(options);
            emu::InputSchedule in(session.board());
            emu::leaveMainMenu(session.firmware(), in);  // into the slideshow
            if (m == Music::Listened)
                session.board().codec().addOutputListener([](const std::int16_t*, std::size_t, double) {});
            const double cpu0 = cpuSeconds();
            session.runUntil(static_cast<emu::VirtualTime>(seconds * 1e12));
            session.board().codec().update();
            best = std::min(best, cpuSeconds() - cpu0);
        }
        report.add("sound", names[static_cast<int>(m)], best, "CPU s");
    }
    std::filesystem::remove_all(silentAlbum);
}

constexpr std::uint32_t kScreenBytes = 38400;
constexpr std::uint32_t kPhotoAt = 0x0c400000;  // free RAM between the album's files

std::vector<std::uint8_t> randomImage(std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> image(kScreenBytes);
    for (auto& b : image) b = static_cast<std::uint8_t>(gen());
    return image;
}

// Each effect (its first direction) from a random screen to a random photo,
// with main's set-up done (sys_init's 64 MHz, the delay loop calibrated).
void effects(Report& report, const Options& o) {
    for (bool flat : {false, true}) {
        emu::Firmware fw;
        fw.board().cpu().setFlatTiming(flat);
        if (fw.runUntil("show_sys_info", emu::milliseconds(200)).reason != emu::RunResult::Reason::Breakpoint)
            throw std::runtime_error("sys_init did not finish");
        fw.board().cpu().setPc(BOOTROM_RETURN_TRAP);
        if (!fw.call("timers_init").returned) throw std::runtime_error("timers_init did not return");
        for (const emu::TransitionEffect& e : emu::kAnimatedEffects) {
            fw.writeBytes(fw.address("lcd_buffer"), randomImage(2));
            fw.writeBytes(kPhotoAt, randomImage(1));
            fw.write32(fw.address("next"), 12345);
            const emu::CallResult r = fw.call(e.function, {kPhotoAt, 0u}, emu::seconds(60));
            if (!r.returned) throw std::runtime_error(std::string(e.function) + " did not return");
            report.add("effects", std::string(e.name) + ", " + timingName(flat), emu::toMilliseconds(r.duration),
                       "virtual ms");
            if (o.quick) break;
        }
    }
}

void lcd(Report& report, const Options& o) {
    emu::Firmware fw;
    // Port D to the LCD controller, as sys_init's port set-up gives it.
    fw.board().bus().write(emu::Gpio::kBase + emu::Gpio::PCOND, 0xaaaa, 4);
    fw.call("lcd_init");
    fw.call("lcd_on");
    // The core idles while the controller scans; the watchdog, which runs
    // from reset, is off so that it does not restart the firmware.
    fw.board().bus().write(emu::Watchdog::kBase + emu::Watchdog::WTCON, 0, 4);
    // Unchanged frames, then frames that each differ from the one before in
    // one line (a byte of the framebuffer changed after every frame), then
    // in every line (a byte of each).
    std::uint32_t linesChanged = 0;
    const std::uint32_t screen = fw.address("lcd_buffer");
    constexpr std::uint32_t kLineBytes = emu::LcdController::kWidth / 2;
    fw.board().lcd().addFrameListener([&](const emu::LcdController::Image&) {
        for (std::uint32_t y = 0; y < linesChanged; ++y) {
            const std::uint32_t at = screen + y * kLineBytes;
            fw.write8(at, static_cast<std::uint8_t>(fw.read8(at) + 1));
        }
    });
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "host time per unchanged frame scanned"},
        {1, "host time per frame changed in one line"},
        {emu::LcdController::kHeight, "host time per frame changed in every line"},
    };
    for (const auto& [lines, what] : cases) {
        linesChanged = lines;
        const std::uint64_t before = fw.board().lcd().frameCount();
        const auto start = std::chrono::steady_clock::now();
        fw.board().setIdle(true);
        fw.run(o.quick ? emu::milliseconds(500) : emu::seconds(20));
        fw.board().setIdle(false);
        const auto frames = static_cast<double>(fw.board().lcd().frameCount() - before);
        report.add("lcd", what, wallSince(start) / frames * 1e6, "us");
    }
}

const std::pair<const char*, std::function<void(Report&, const Options&)>> kBenchmarks[] = {
    {"core", core},   {"hold", hold},       {"headless", headless}, {"window", window},
    {"sound", sound}, {"effects", effects}, {"lcd", lcd},
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--csv") {
            o.csv = true;
        } else if (arg == "--quick") {
            o.quick = true;
        } else if (std::any_of(std::begin(kBenchmarks), std::end(kBenchmarks),
                               [&](const auto& b) { return arg == b.first; })) {
            o.only.push_back(arg);
        } else {
            std::fprintf(stderr,
                         "emulator_bench: unknown argument '%s'\n"
                         "usage: emulator_bench [--csv] [--quick] [core|hold|headless|window|sound|effects|lcd ...]\n",
                         arg.c_str());
            return 2;
        }
    }
    Report report(o.csv);
    try {
        for (const auto& [name, run] : kBenchmarks)
            if (o.only.empty() || std::find(o.only.begin(), o.only.end(), name) != o.only.end()) run(report, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "emulator_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
