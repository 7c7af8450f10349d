// album-soak: the album from reset for hours of virtual time under seeded
// random touches, keys, push buttons, order switches and leavings of the
// menus, checked throughout (emulator/harness/album/soak.h, soak_album.h).
//
// usage: album-soak [--hours H | --minutes M] [--seed N] [--elf FILE] [--album DIR]
//
// Prints a progress line every ten virtual minutes, then the virtual hours
// per wall minute, the inputs given, the photos shown and the checks made.
// Exit status 0 passed, 1 a check failed (the line says which, when, and
// the command that repeats the run), 2 a bad argument.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "harness/album/soak.h"
#include "harness/scenario.h"

namespace {

constexpr const char* kUsage =
    "usage: album-soak [--hours H | --minutes M] [--seed N] [--elf FILE] [--album DIR]\n"
    "  --hours H      virtual hours to run (default: 3 minutes)\n"
    "  --minutes M    virtual minutes to run\n"
    "  --seed N       the random inputs' seed (default 1); a failed seed fails again\n"
    "  --elf FILE     another firmware (default: the built album.elf)\n"
    "  --album DIR    the files to load (default: the generated test album)\n"
    "example: album-soak --hours 24 --seed 7\n";

// A positive number, or nothing.
bool number(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text && !*end && value > 0 && value <= 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    emu::SoakOptions options;
    double minutes = 3;
    // Every option that does not end the program takes a value.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double v = 0;
        if ((a == "--hours" || a == "--minutes" || a == "--seed") && (!value || !number(value, v))) {
            std::fprintf(stderr, "album-soak: %s needs a positive number\n%s", a.c_str(), kUsage);
            return 2;
        }
        if (a == "--hours") {
            minutes = v * 60;
        } else if (a == "--minutes") {
            minutes = v;
        } else if (a == "--seed") {
            options.seed = static_cast<std::uint64_t>(v);
        } else if ((a == "--elf" || a == "--album") && value) {
            (a == "--elf" ? options.session.elf : options.session.album) = value;
        } else if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "album-soak: unknown argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    options.duration = static_cast<emu::VirtualTime>(minutes * 60e12);
    // The run is a function of these alone: the line that repeats it.
    char line[96];
    std::snprintf(line, sizeof line, "album-soak --minutes %g --seed %llu", minutes,
                  static_cast<unsigned long long>(options.seed));
    std::string repeat = line;
    if (options.session.elf != emu::SoakOptions{}.session.elf) repeat += " --elf " + options.session.elf;
    if (options.session.album != emu::SoakOptions{}.session.album) repeat += " --album " + options.session.album;
    try {
        emu::Soak soak(options);
        emu::addAlbumSoak(soak);
        std::printf("album-soak: seed %llu, %g virtual minutes\n", static_cast<unsigned long long>(options.seed),
                    minutes);
        const emu::SoakReport report = soak.run([](const emu::SoakReport& r) {
            std::printf("  %.1f virtual minutes, %.2f virtual hours per wall minute, %llu photos\n",
                        emu::toMilliseconds(r.reached) / 6e4, r.speed(),
                        static_cast<unsigned long long>(r.photosShown));
            std::fflush(stdout);
        });
        std::fputs(report.summary().c_str(), stdout);
        if (report.passed) return 0;
        std::fprintf(stderr, "album-soak: %s\nalbum-soak: repeat with: %s\n", report.failure.c_str(), repeat.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "album-soak: %s\n", e.what());
        return 1;
    }
}
