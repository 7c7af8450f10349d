// album-pack's command line: one options struct, each field with its flag.
#pragma once

#include <string>
#include <vector>

namespace pack {

enum class Framing { Fit, Fill };
enum class Dither { FloydSteinberg, Atkinson, Ordered, None };

struct Options {
    std::vector<std::string> photos;           // PHOTOS...: image files and folders, in order
    std::string music;                         // --music FILE (default: the built-in melody)
    bool noMusic = false;                      // --no-music: a second of silence
    std::string output;                        // -o DIR
    bool repeat = false;                       // --repeat: cycle fewer than 14 photos
    bool recurse = true;                       // --no-recurse: a folder's own images, not its subfolders'
    Framing framing = Framing::Fit;            // --fit (letterbox) | --fill (centre crop)
    Dither dither = Dither::FloydSteinberg;    // --dither fs|atkinson|ordered|none
    double strength = 1.0;                     // --strength S, 0 to 1: share of the error diffused
    std::string elf;                           // --elf FILE: the firmware the GDB script loads
    std::string gdbRemote = "localhost:3333";  // --gdb-remote HOST:PORT of the JTAG GDB server
    std::string check;                         // --check DIR: validate instead of packing
    bool quiet = false;                        // --quiet: no progress or summary lines
};

// Parses argv; on a bad command line returns false with `error` set (the
// caller prints it and the usage).  `help` is set for --help.
bool parseOptions(int argc, char** argv, Options& options, bool& help, std::string& error);

const char* usageText();

const char* ditherName(Dither d);

}  // namespace pack
