// album-melody: writes the album's built-in music (melody.h) as a WAV file.
//
// usage: album-melody FILE
#include <cstdio>

#include "formats/bytes.h"
#include "formats/wav.h"
#include "melody/melody.h"

int main(int argc, char** argv) {
    // A leading '-' also brings up the usage, so an option such as --help is not taken as the name
    // of the file to write.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: album-melody FILE\n"
                     "Writes the album's built-in music, 8 s of 16-bit stereo at 31250 Hz that loops, as a WAV "
                     "file.\n"
                     "example: album-melody build/melody.wav\n");
        return 2;
    }
    std::string error;
    // The whole WAV file is built in memory before writeFile() is called with it.
    if (!tools::writeFile(argv[1], tools::wavFile(tools::melody::render()), error)) {
        std::fprintf(stderr, "album-melody: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
