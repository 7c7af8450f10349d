// Fuzz target: the decoders of an album's files as album-pack --check reads
// them, the 4-bit BMP of a photo or a miniature and the WAV of the music.
// Any bytes are either decoded or refused with an error, with no access
// outside a buffer; what decodes writes back to a file that decodes the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "album_map.h"
#include "formats/bmp4.h"
#include "formats/wav.h"

namespace {

void bmp(const std::vector<std::uint8_t>& file, int width, int height) {
    tools::GrayCodes image, again;
    std::string error;
    if (!tools::parseBmp4(file, width, height, image, error)) return;
    if (!tools::parseBmp4(tools::bmp4File(image), width, height, again, error) || again.codes != image.codes)
        std::abort();
}

void wav(const std::vector<std::uint8_t>& file) {
    tools::StereoPcm pcm, again;
    std::string error;
    if (!tools::parseWav(file, pcm, error)) return;
    if (!tools::parseWav(tools::wavFile(pcm), again, error) || again.samples != pcm.samples) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    bmp(file, MAP_PHOTO_WIDTH, MAP_PHOTO_HEIGHT);
    bmp(file, MAP_MIN_WIDTH, MAP_MIN_HEIGHT);
    wav(file);
    return 0;
}
