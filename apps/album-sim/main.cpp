// album-sim: runs the album firmware on the emulated S3CEV40 board.
//
// This build runs headless: it prints what the board shows (the
// seven-segment digit and the LEDs) each time it changes, in virtual time,
// and passes the UART0 console's output through to stdout.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness/firmware.h"

namespace {

struct Options {
    std::string elf = ALBUM_DEFAULT_FIRMWARE;  // --elf FILE
    double seconds = 10.0;                     // --for SECONDS (virtual)
    bool verbose = false;                      // --log: the emulator's log on stderr
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: album-sim [--headless] [--for SECONDS] [--elf FILE] [--log]\n"
                 "Runs the album firmware on the emulated S3CEV40 board and prints what the\n"
                 "board shows (seven-segment digit, LEDs) as it changes, and the UART0 console.\n"
                 "  --headless      run without a window (the only mode of this build)\n"
                 "  --for SECONDS   virtual seconds to run (default 10)\n"
                 "  --elf FILE      firmware to run (default %s)\n"
                 "  --log           echo the emulator's log of unmodelled accesses to stderr\n"
                 "example: album-sim --headless --for 5\n",
                 ALBUM_DEFAULT_FIRMWARE);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--headless") continue;
        if (a == "--log") {
            o.verbose = true;
        } else if (a == "--for") {
            const char* v = value();
            char* end = nullptr;
            o.seconds = v ? std::strtod(v, &end) : -1;
            if (!v || *end || o.seconds <= 0) {
                std::fprintf(stderr, "album-sim: --for needs a positive number of seconds\n");
                return false;
            }
        } else if (a == "--elf") {
            const char* v = value();
            if (!v) {
                std::fprintf(stderr, "album-sim: --elf needs a file\n");
                return false;
            }
            o.elf = v;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "album-sim: unknown option '%s'\n", argv[i]);
            usage(stderr);
            return false;
        }
    }
    return true;
}

std::string boardState(emu::S3cev40& board) {
    std::string s = "digit '";
    s += board.segs().character();
    s += "'  LEDs: left ";
    s += board.leds().left() ? "on" : "off";
    s += ", right ";
    s += board.leds().right() ? "on" : "off";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    try {
        emu::FirmwareOptions fo;
        fo.elf = o.elf;
        fo.logToStderr = o.verbose;
        emu::Firmware fw(fo);
        emu::S3cev40& board = fw.board();
        board.uart0().setSink([](char c) {
            std::fputc(c, stdout);
            std::fflush(stdout);
        });
        const emu::VirtualTime end = static_cast<emu::VirtualTime>(o.seconds * emu::kPicosPerSecond);
        std::string last;
        while (fw.now() < end) {
            emu::RunResult r = board.runUntil(std::min(end, fw.now() + emu::milliseconds(10)));
            std::string state = boardState(board);
            if (state != last) {
                std::printf("[%9.3f s] %s\n", emu::toMilliseconds(fw.now()) / 1000.0, state.c_str());
                last = state;
            }
            if (r.reason == emu::RunResult::Reason::Halted) {
                std::fprintf(stderr, "album-sim: %s\n", r.message.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "album-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
