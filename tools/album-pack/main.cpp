// album-pack: turns a person's photos and music into an album folder for the
// photo album (album_folder.h), or checks one.  See --help and
// docs/album-pack.md.
#include <cstdio>

#include "check.h"
#include "options.h"
#include "packer.h"

int main(int argc, char** argv) {
    pack::Options options;
    bool help = false;
    std::string error;
    if (!pack::parseOptions(argc, argv, options, help, error)) {
        std::fprintf(stderr, "album-pack: %s\n\n%s", error.c_str(), pack::usageText());
        return 2;
    }
    if (help) {
        std::fputs(pack::usageText(), stdout);
        return 0;
    }
    if (!options.check.empty()) return pack::runCheck(options.check);
    return pack::runPack(options);
}
