// test-album: writes the album the tests and the simulator use until a
// user's album is packed: 14 photos, 14 miniatures and the built-in music,
// in the formats the loader places and the firmware reads.
//
// usage: test-album DIR
//
// Files (named as formats/album_files.h lists them; docs/album-format.md has
// the whole album's layout):
//   photoNN.bmp  NN = 00..13, 320 x 240 pixels
//   minNN.bmp    144 x 108 pixels, the photo scaled down
//   music.wav    the built-in melody (tools/melody/melody.h), 8 s of
//                16-bit stereo PCM at 31250 Hz that loops without a click
//
// BMP layout: tools/formats/bmp4.h (palette entry v is gray 17 v).
//
// Picture of photo i (file values; the firmware shows value v as gray code
// 15 - v): a background of two levels in pattern i mod 4 (vertical bars,
// horizontal bars, checkerboard, diagonal stripes) with a period of
// 16 + 8 * (i div 4) pixels, the number i in black digits on a white panel
// in the middle, and a bar of the sixteen levels along the bottom rows.
// Every photo differs from every other in many bytes.
//
// WAV layout: tools/formats/wav.h.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "album_map.h"
#include "formats/album_files.h"
#include "formats/bmp4.h"
#include "formats/bytes.h"
#include "formats/wav.h"
#include "melody/melody.h"

namespace {

using Files = tools::AlbumFiles;
constexpr int kPhotos = Files::kPhotos;
constexpr int kPhotoWidth = MAP_PHOTO_WIDTH, kPhotoHeight = MAP_PHOTO_HEIGHT;
constexpr int kMinWidth = MAP_MIN_WIDTH, kMinHeight = MAP_MIN_HEIGHT;

// A 3 x 5 font of the ten digits, one row per nibble (bit 2 left).
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kDigitScale = 16;  // pixels per font dot

// File value (0 black .. 15 white) of pixel (x, y) of photo i.
int photoPixel(int i, int x, int y) {
    if (y >= kPhotoHeight - 16) return x * 16 / kPhotoWidth;  // the sixteen levels

    // The number, centred on a white panel.
    const std::string number = std::to_string(i);
    const int digitWidth = 4 * kDigitScale;
    const int textWidth = static_cast<int>(number.size()) * digitWidth - kDigitScale;
    const int left = (kPhotoWidth - textWidth) / 2, top = (kPhotoHeight - 5 * kDigitScale) / 2 - 8;
    if (x >= left - kDigitScale && x < left + textWidth + kDigitScale && y >= top - kDigitScale &&
        y < top + 6 * kDigitScale) {
        // The margin is tested before dividing: division rounds the margin's
        // negative offsets towards zero, into the font's first row.
        int dx = x - left, dy = y - top;
        if (dx < 0 || dy < 0 || dy >= 5 * kDigitScale) return 15;
        int d = dx / digitWidth, col = dx % digitWidth / kDigitScale, row = dy / kDigitScale;
        if (d >= static_cast<int>(number.size()) || col > 2) return 15;
        bool dot = kDigits[number[d] - '0'][row] >> (2 - col) & 1;
        return dot ? 0 : 15;
    }

    const int period = 16 + 8 * (i / 4);
    bool first;
    switch (i % 4) {
        case 0: first = x % period < period / 2; break;
        case 1: first = y % period < period / 2; break;
        case 2: first = (x / (period / 2) + y / (period / 2)) % 2 == 0; break;
        default: first = (x + y) % period < period / 2; break;
    }
    return first ? 4 + i % 5 : 9 + i % 6;
}

int minPixel(int i, int x, int y) { return photoPixel(i, x * kPhotoWidth / kMinWidth, y * kPhotoHeight / kMinHeight); }

// The BMP file of a picture given by its file values.
std::vector<std::uint8_t> bmp(int width, int height, int (*pixel)(int i, int x, int y), int i) {
    tools::GrayCodes image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = static_cast<std::uint8_t>(15 - pixel(i, x, y));
    return tools::bmp4File(image);
}

bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (!tools::writeFile(path, bytes, error))
        std::fprintf(stderr, "test-album: %s: %s\n", path.c_str(), error.c_str());
    return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: test-album DIR\n"
                     "Writes photo00.bmp..photo13.bmp, min00.bmp..min13.bmp and music.wav into DIR.\n"
                     "example: test-album build/album\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "test-album: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    bool ok = true;
    for (int i = 0; i < kPhotos; ++i) {
        ok = write(dir / Files::photo(i).name, bmp(kPhotoWidth, kPhotoHeight, photoPixel, i)) && ok;
        ok = write(dir / Files::miniature(i).name, bmp(kMinWidth, kMinHeight, minPixel, i)) && ok;
    }
    ok = write(dir / Files::music().name, tools::wavFile(tools::melody::render())) && ok;
    return ok ? 0 : 1;
}
