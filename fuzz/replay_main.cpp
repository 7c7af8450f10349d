// Runs a fuzz target over the files of the folders it is given (a corpus,
// the regression inputs), so that every build replays them as a test
// without libFuzzer.  A folder that does not exist is skipped.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>

#include "core/file_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        std::set<std::filesystem::path> files;  // in a fixed order
        for (std::filesystem::directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error))
            if (std::error_code unreadable; it->is_regular_file(unreadable)) files.insert(it->path());
        for (const auto& file : files) {
            const auto bytes = emu::readFileBytes(file.string(), 16 * 1024 * 1024);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return 0;
}
