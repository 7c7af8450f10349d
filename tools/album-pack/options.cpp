#include "options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace pack {

namespace {

bool parseStrength(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0 && value <= 1.0;
}

bool parseDither(const std::string& name, Dither& d) {
    for (Dither candidate : {Dither::FloydSteinberg, Dither::Atkinson, Dither::Ordered, Dither::None})
        if (name == ditherName(candidate)) {
            d = candidate;
            return true;
        }
    return false;
}

// HOST:PORT, the host a name or an IPv4 address: the value goes into the GDB
// script's "target extended-remote" line, so nothing else may pass.
bool validRemote(const std::string& remote) {
    const auto colon = remote.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == remote.size() || remote.size() - colon > 6)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(remote[i])) && remote[i] != '.' && remote[i] != '-') return false;
    long port = 0;
    for (std::size_t i = colon + 1; i < remote.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(remote[i]))) return false;
        port = port * 10 + (remote[i] - '0');
    }
    return port >= 1 && port <= 65535;
}

}  // namespace

const char* ditherName(Dither d) {
    switch (d) {
        case Dither::FloydSteinberg: return "fs";
        case Dither::Atkinson: return "atkinson";
        case Dither::Ordered: return "ordered";
        case Dither::None: return "none";
    }
    return "?";
}

const char* usageText() {
    return "usage: album-pack PHOTOS... [options] -o DIR\n"
           "       album-pack --check DIR\n"
           "\n"
           "Turns photos and music into an album for the S3CEV40 photo album: 14 photos and\n"
           "14 miniatures as 4-bit BMP files, the music as a 16-bit stereo WAV, a manifest,\n"
           "a contact sheet and a GDB script that loads the album onto a real board.\n"
           "PHOTOS are image files (JPEG, PNG, BMP, GIF, TIFF, WebP) or folders, whose images\n"
           "are taken in name order.  The album holds exactly 14 photos: more are cut to the\n"
           "first 14 with a warning; fewer are an error unless --repeat is given.\n"
           "\n"
           "options:\n"
           "  -o, --output DIR      the album folder to write (an existing one is replaced only\n"
           "                        if it is empty or an album album-pack wrote)\n"
           "  --music FILE          the music: any file libsndfile reads (WAV, FLAC, Ogg, MP3...),\n"
           "                        resampled to 31250 Hz and cut to the 8.09 s the board holds,\n"
           "                        with a crossfade at the loop point (default: the built-in\n"
           "                        melody)\n"
           "  --no-music            a second of silence instead\n"
           "  --repeat              cycle the photos given until there are 14\n"
           "  --fit                 letterbox each photo on black (default)\n"
           "  --fill                crop each photo to fill the screen, about its centre\n"
           "  --dither KIND         fs (Floyd-Steinberg, default), atkinson, ordered or none\n"
           "  --strength S          share of the error that dithering spreads, 0 to 1 (default 1)\n"
           "  --elf FILE            the firmware the GDB script loads (default: this build's)\n"
           "  --gdb-remote H:P      the JTAG GDB server the script connects to\n"
           "                        (default localhost:3333, OpenOCD's port)\n"
           "  --quiet               no progress lines\n"
           "  --check DIR           check an album folder against the board's memory map and\n"
           "                        the file formats, one line per problem\n"
           "  -h, --help            this text\n"
           "\n"
           "examples:\n"
           "  album-pack ~/Pictures/holiday -o my-album\n"
           "  album-pack a.jpg b.png c.webp --repeat --fill --music song.flac -o my-album\n"
           "  album-pack ~/Pictures --dither atkinson --strength 0.8 --no-music -o my-album\n"
           "  album-sim --album my-album\n"
           "  album-pack --check my-album\n";
}

bool parseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            help = true;
            return true;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(o.output)) return false;
        } else if (arg == "--music") {
            if (!value(o.music)) return false;
        } else if (arg == "--no-music") {
            o.noMusic = true;
        } else if (arg == "--repeat") {
            o.repeat = true;
        } else if (arg == "--fit") {
            o.framing = Framing::Fit;
        } else if (arg == "--fill") {
            o.framing = Framing::Fill;
        } else if (arg == "--dither") {
            if (!value(v)) return false;
            if (!parseDither(v, o.dither)) {
                error = "--dither takes fs, atkinson, ordered or none, not '" + v + "'";
                return false;
            }
        } else if (arg == "--strength") {
            if (!value(v)) return false;
            if (!parseStrength(v.c_str(), o.strength)) {
                error = "--strength takes a number from 0 to 1, not '" + v + "'";
                return false;
            }
        } else if (arg == "--elf") {
            if (!value(o.elf)) return false;
        } else if (arg == "--gdb-remote") {
            if (!value(o.gdbRemote)) return false;
            if (!validRemote(o.gdbRemote)) {
                error = "--gdb-remote takes HOST:PORT (a host name or address and a port), not '" + o.gdbRemote + "'";
                return false;
            }
        } else if (arg == "--check") {
            if (!value(o.check)) return false;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else {
            o.photos.push_back(arg);
        }
    }
    if (!o.check.empty()) {
        if (!o.photos.empty() || !o.output.empty()) {
            error = "--check takes only the album folder";
            return false;
        }
        return true;
    }
    if (o.photos.empty()) {
        error = "no photos given";
        return false;
    }
    if (o.output.empty()) {
        error = "no output folder given (-o DIR)";
        return false;
    }
    if (o.noMusic && !o.music.empty()) {
        error = "--music and --no-music exclude each other";
        return false;
    }
    return true;
}

}  // namespace pack
