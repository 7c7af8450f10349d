// Image files written by the recorders and scenario screenshots.
//
// PNG through libpng: 8-bit grayscale (the LCD at its own resolution) or
// 8-bit RGB (the window).  Animated GIF through giflib (GIF89a): a global
// palette, each frame a full image with a graphic control extension giving
// its delay in hundredths of a second, and the NETSCAPE2.0 extension that
// makes viewers loop for ever.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct GifFileType;

namespace emu {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void writePngGray(const std::string& path, int width, int height, const std::uint8_t* pixels);
void writePngRgb(const std::string& path, int width, int height, const std::uint8_t* pixels);

// An 8-bit grayscale picture read from any PNG (colour converted by libpng).
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows from the top
};
// A PNG of `width` × `height` pixels; one of another size is refused from
// its header, before any pixel is decoded ("PATH: W x H pixels, not
// `sizeName`"), so that a huge file costs nothing.
GrayImage readPngGray(const std::string& path, int width, int height, const std::string& sizeName);

// An animated GIF written frame by frame.  Pixels are palette indices.
class GifWriter {
public:
    GifWriter(const std::string& path, int width, int height, const std::vector<std::uint32_t>& paletteRgb);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Throw ImageError when the file cannot be written (a full disk).
    void addFrame(const std::uint8_t* indices, int delayCentiseconds);
    // Writes the trailer and closes the file; the destructor does it when
    // not called.
    void close();

private:
    static std::string why(int giflibError, int systemError);
    void check(int result, const char* what);

    GifFileType* gif_ = nullptr;
    std::string path_;
    int width_;
    int height_;
};

}  // namespace emu
