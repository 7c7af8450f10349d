// Small pictures and sounds made in code for album-pack's tests: a gray
// picture written in each format album-pack reads, JPEGs with an EXIF
// orientation and WAV files through libsndfile.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/bytes.h"
#include "support/scratch_dir.h"

namespace pack::test {

namespace fs = std::filesystem;

// An 8-bit gray picture, rows from the top.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> gray;
    std::uint8_t& at(int x, int y) { return gray[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture picture(int w, int h, const std::function<std::uint8_t(int, int)>& f) {
    Picture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = f(x, y);
    return p;
}

inline std::vector<std::uint8_t> rgba(const Picture& p) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t g : p.gray) out.insert(out.end(), {g, g, g, 255});
    return out;
}

inline void collect(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

inline void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    ASSERT_TRUE(tools::writeFile(path, bytes, error)) << error;
}

// A JPEG whose APP1 segment carries EXIF orientation `orientation` (0: none).
inline std::vector<std::uint8_t> jpeg(const Picture& p, int orientation = 0) {
    std::vector<std::uint8_t> file;
    stbi_write_jpg_to_func(collect, &file, p.width, p.height, 1, p.gray.data(), 95);
    if (orientation == 0) return file;
    // "Exif", a big-endian TIFF header and one IFD entry: tag 0x0112, SHORT.
    const std::vector<std::uint8_t> app1 = {
        0xff, 0xe1, 0, 34, 'E', 'x',  'i',  'f', 0, 0, 'M', 'M', 0, 42, 0,
        0,    0,    8, 0,  1,   0x01, 0x12, 0,   3, 0, 0,   0,   1, 0,  static_cast<std::uint8_t>(orientation),
        0,    0,    0, 0,  0,   0};
    file.insert(file.begin() + 2, app1.begin(), app1.end());
    return file;
}

inline std::vector<std::uint8_t> png(const Picture& p) {
    std::vector<std::uint8_t> file;
    stbi_write_png_to_func(collect, &file, p.width, p.height, 1, p.gray.data(), p.width);
    return file;
}

inline std::vector<std::uint8_t> bmp(const Picture& p) {
    std::vector<std::uint8_t> file;
    stbi_write_bmp_to_func(collect, &file, p.width, p.height, 1, p.gray.data());
    return file;
}

inline std::vector<std::uint8_t> webp(const Picture& p) {
    std::uint8_t* out = nullptr;
    const auto pixels = rgba(p);
    const std::size_t size = WebPEncodeLosslessRGBA(pixels.data(), p.width, p.height, p.width * 4, &out);
    std::vector<std::uint8_t> file(out, out + size);
    WebPFree(out);
    return file;
}

// A GIF89a with a 256-gray palette, its pixels as LZW codes of 9 bits with a
// clear code before every 254 of them, so that the code size never grows.
inline std::vector<std::uint8_t> gif(const Picture& p) {
    tools::ByteWriter b;
    b.text("GIF89a");
    b.u16(p.width);
    b.u16(p.height);
    b.u8(0xf7);  // global table of 256 entries
    b.u8(0);
    b.u8(0);
    for (int g = 0; g < 256; ++g) b.u8(g), b.u8(g), b.u8(g);
    b.u8(',');
    b.u16(0), b.u16(0), b.u16(p.width), b.u16(p.height);
    b.u8(0);
    b.u8(8);  // minimum code size
    std::vector<std::uint8_t> data;
    std::uint32_t acc = 0;
    int bits = 0;
    auto code = [&](std::uint32_t c) {
        acc |= c << bits;
        for (bits += 9; bits >= 8; bits -= 8, acc >>= 8) data.push_back(static_cast<std::uint8_t>(acc));
    };
    for (std::size_t i = 0; i < p.gray.size(); ++i) {
        if (i % 254 == 0) code(256);
        code(p.gray[i]);
    }
    code(257);
    if (bits > 0) data.push_back(static_cast<std::uint8_t>(acc));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        b.u8(static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k) b.u8(data[at + k]);
    }
    b.u8(0);
    b.u8(';');
    return b.bytes;
}

// A TIFF stored with `orientation` (1: rows from the top).
inline void tiff(const fs::path& path, const Picture& p, int orientation = 1) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
    for (int y = 0; y < p.height; ++y)
        TIFFWriteScanline(t, const_cast<std::uint8_t*>(&p.gray[static_cast<std::size_t>(y) * p.width]), y, 0);
    TIFFClose(t);
}

// A 16-bit WAV of `channels` at `rate`, frames interleaved.
inline void wav(const fs::path& path, int rate, int channels, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
}

}  // namespace pack::test
