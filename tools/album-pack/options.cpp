/*
 * Turns the command line into an Options by walking argv from left to right and looking each
 * argument up in one table of flags, whose functions check and store the values. Arguments that
 * match no flag and do not look like one are gathered as photos, in the order given. The first bad
 * argument stops the walk with a message, and what the arguments must be together is tested only
 * after the last one. Fields that no argument names keep the values the caller's Options came
 * with.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace pack {

namespace {

// Refuses text without a number (end == text) and text after one, as in "0.8x". NaN fails both
// comparisons, so it is refused too. `value` is overwritten even when the result is false.
bool parseStrength(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0 && value <= 1.0;
}

// Compares with ditherName, so that the names accepted and the names printed cannot drift apart. A
// new kind must be added to this list as well as to ditherName. `d` is left alone when nothing
// matches.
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
    // The last colon splits host from port; an earlier one stays in the host part, where the
    // character test below refuses it.
    const auto colon = remote.rfind(':');
    // The limit of 6 is the colon and five digits, which also keeps `port` from overflowing: it
    // can reach 99999 at most. For localhost:3333 the difference is 14 - 9 = 5.
    if (colon == std::string::npos || colon == 0 || colon + 1 == remote.size() || remote.size() - colon > 6)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(remote[i])) && remote[i] != '.' && remote[i] != '-') return false;
    long port = 0;
    for (std::size_t i = colon + 1; i < remote.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(remote[i]))) return false;
        port = port * 10 + (remote[i] - '0');
    }
    // Five digits can still be too large, such as 65536, and port 0 is refused.
    return port >= 1 && port <= 65535;
}

}  // namespace

// These are the spellings --dither takes, since parseDither compares against them. The "?" is
// reached only by a value outside the enumeration.
const char* ditherName(Dither d) {
    switch (d) {
        case Dither::FloydSteinberg: return "fs";
        case Dither::Atkinson: return "atkinson";
        case Dither::Ordered: return "ordered";
        case Dither::None: return "none";
    }
    return "?";
}

// The rate, the 8.09 s and the defaults are written out by hand here, so a change to kMaxFrames or
// to a default has to be carried into this text.
const char* usageText() {
    return "usage: album-pack PHOTOS... [options] -o DIR\n"
           "       album-pack --check DIR\n"
           "\n"
           "Turns photos and music into an album for the S3CEV40 photo album: 14 photos and\n"
           "14 miniatures as 4-bit BMP files, the music as a 16-bit stereo WAV, a manifest,\n"
           "a contact sheet and a GDB script that loads the album onto a real board.\n"
           "PHOTOS are image files (JPEG, PNG, BMP, GIF, TIFF, WebP) or folders, whose images\n"
           "and their subfolders' are taken in name order (hidden files and links back to a\n"
           "folder already read are skipped).  The album holds exactly 14 photos: more are\n"
           "cut to the first 14 with a warning; fewer are an error unless --repeat is given.\n"
           "\n"
           "options:\n"
           "  -o, --output DIR      the album folder to write (an existing one is replaced only\n"
           "                        if it is empty or an album album-pack wrote)\n"
           "  --music FILE          the music: any file libsndfile reads (WAV, FLAC, Ogg, MP3...),\n"
           "                        resampled to 31250 Hz and cut to the 8.09 s the board holds\n"
           "                        (with a warning), with a crossfade at the loop point\n"
           "                        (default: the built-in melody)\n"
           "  --no-music            a second of silence instead\n"
           "  --repeat              cycle the photos given until there are 14\n"
           "  --no-recurse          take a folder's own images, not its subfolders'\n"
           "  --fit                 letterbox each photo on black (default)\n"
           "  --fill                crop each photo to fill the screen, about its centre\n"
           "  --dither KIND         fs (Floyd-Steinberg, default), atkinson, ordered or none\n"
           "  --strength S          share of the error that dithering spreads, 0 to 1 (default 1)\n"
           "  --elf FILE            the firmware the GDB script loads (default: this build's)\n"
           "  --gdb-remote H:P      the JTAG GDB server the script connects to\n"
           "                        (default localhost:3333, OpenOCD's port)\n"
           "  --quiet               no progress or summary lines (warnings and errors still)\n"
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

namespace {

// One option: its flags, whether a value follows, and how it fills the
// options; false with `error` set when the value is not one the option
// takes.  A new option is a field of Options, a line here and a line of
// usageText().
struct Flag {
    std::string_view name;
    bool takesValue;
    // A plain function pointer, so a lambda in the table may capture nothing. Flags without a
    // value are called with an empty string.
    bool (*apply)(Options& o, const std::string& value, std::string& error);
};

// Assigns and returns true, so that a table entry can be a single expression. T is deduced from
// both arguments, so the value must have exactly the field's type: a string literal for a
// std::string field would not compile.
template <typename T>
bool put(T& field, T value) {
    field = value;
    return true;
}

bool takeDither(Options& o, const std::string& v, std::string& error) {
    if (parseDither(v, o.dither)) return true;
    error = "--dither takes fs, atkinson, ordered or none, not '" + v + "'";
    return false;
}

bool takeStrength(Options& o, const std::string& v, std::string& error) {
    if (parseStrength(v.c_str(), o.strength)) return true;
    error = "--strength takes a number from 0 to 1, not '" + v + "'";
    return false;
}

// The value is stored before it is tested, so after a failure `o` still holds the refused text;
// the false result stops the parsing.
bool takeGdbRemote(Options& o, const std::string& v, std::string& error) {
    o.gdbRemote = v;
    if (validRemote(v)) return true;
    error = "--gdb-remote takes HOST:PORT (a host name or address and a port), not '" + v + "'";
    return false;
}

// A short and a long spelling need a row each. Each setter overwrites its field, so the last use
// of an option wins, and of --fit and --fill the later one counts. The help flags are absent
// because parseOptions handles them before it looks here.
const Flag kFlags[] = {
    {"-o", true, [](Options& o, const std::string& v, std::string&) { return put(o.output, v); }},
    {"--output", true, [](Options& o, const std::string& v, std::string&) { return put(o.output, v); }},
    {"--music", true, [](Options& o, const std::string& v, std::string&) { return put(o.music, v); }},
    {"--no-music", false, [](Options& o, const std::string&, std::string&) { return put(o.noMusic, true); }},
    {"--repeat", false, [](Options& o, const std::string&, std::string&) { return put(o.repeat, true); }},
    {"--no-recurse", false, [](Options& o, const std::string&, std::string&) { return put(o.recurse, false); }},
    {"--fit", false, [](Options& o, const std::string&, std::string&) { return put(o.framing, Framing::Fit); }},
    {"--fill", false, [](Options& o, const std::string&, std::string&) { return put(o.framing, Framing::Fill); }},
    {"--dither", true, takeDither},
    {"--strength", true, takeStrength},
    {"--elf", true, [](Options& o, const std::string& v, std::string&) { return put(o.elf, v); }},
    {"--gdb-remote", true, takeGdbRemote},
    {"--check", true, [](Options& o, const std::string& v, std::string&) { return put(o.check, v); }},
    {"--quiet", false, [](Options& o, const std::string&, std::string&) { return put(o.quiet, true); }},
};

// Fills `o` from one argument (and its value, taken from argv at `i`).
bool takeArgument(int argc, char** argv, int& i, Options& o, std::string& error) {
    const std::string arg = argv[i];
    // Names must match in full, so --output=DIR is not split at the sign and ends as an unknown
    // option.
    const Flag* flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const Flag& f) { return f.name == arg; });
    if (flag == std::end(kFlags)) {
        // A lone "-" counts as a photo's path. A file whose name starts with a dash has to be
        // given with a directory, as in ./-a.jpg.
        if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        }
        o.photos.push_back(arg);
        return true;
    }
    if (!flag->takesValue) return flag->apply(o, "", error);
    if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
    }
    // The next argument is the value whatever it looks like: "--music --quiet" names a music file
    // "--quiet". Advancing the caller's `i` keeps the loop in parseOptions from reading the value
    // again as an argument.
    return flag->apply(o, argv[++i], error);
}

// What the arguments together must be: the message, or none.
const char* badCombination(const Options& o) {
    // Checking comes first because it forbids the very photos and output folder that the later
    // tests demand. An empty string means that the option was not given.
    if (!o.check.empty()) return o.photos.empty() && o.output.empty() ? nullptr : "--check takes only the album folder";
    if (o.photos.empty()) return "no photos given";
    if (o.output.empty()) return "no output folder given (-o DIR)";
    if (o.noMusic && !o.music.empty()) return "--music and --no-music exclude each other";
    return nullptr;
}

}  // namespace

// On true the caller must look at `help` before using `o`, which may then be only partly filled
// and has not passed badCombination.
bool parseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Help returns at once, so errors after it go unnoticed while an error before it is still
        // reported. In "-o -h" the second word has already been taken as the folder's name and
        // does not ask for help.
        if (arg == "-h" || arg == "--help") {
            help = true;
            return true;
        }
        if (!takeArgument(argc, argv, i, o, error)) return false;
    }
    if (const char* bad = badCombination(o)) {
        error = bad;
        return false;
    }
    return true;
}

}  // namespace pack
