// Small pictures and sounds made in code for album-pack's tests: a gray
// picture written in each format album-pack reads, JPEGs with an EXIF
// orientation, a CMYK JPEG through libjpeg and WAV files through libsndfile.
#pragma once

#include <cstdio>  // jpeglib.h uses FILE without including its header

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sndfile.h>
#include <stb_image_write.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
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

// An EXIF block (TIFF-structured) whose IFD0 holds orientation
// `orientation` after a tag before it, in either byte order.
inline std::vector<std::uint8_t> exifTiff(int orientation, bool bigEndian = true) {
    std::vector<std::uint8_t> b;
    auto u16 = [&](std::uint32_t v) {
        const auto hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
        b.push_back(bigEndian ? hi : lo);
        b.push_back(bigEndian ? lo : hi);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(bigEndian ? v >> 16 : v);
        u16(bigEndian ? v : v >> 16);
    };
    b = bigEndian ? std::vector<std::uint8_t>{'M', 'M'} : std::vector<std::uint8_t>{'I', 'I'};
    u16(42), u32(8);  // IFD0 follows the header
    u16(2);           // two entries: ImageWidth (LONG), then Orientation (SHORT)
    u16(0x0100), u16(4), u32(1), u32(80);
    u16(0x0112), u16(3), u32(1), u16(static_cast<std::uint32_t>(orientation)), u16(0);
    u32(0);  // no IFD1
    return b;
}

// A JPEG segment: its marker, its length, its payload.
inline std::vector<std::uint8_t> segment(std::uint8_t marker, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> s = {0xff, marker, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                                   static_cast<std::uint8_t>(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

inline std::vector<std::uint8_t> exifSegment(int orientation, bool bigEndian = true) {
    std::vector<std::uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    const auto tiff = exifTiff(orientation, bigEndian);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return segment(0xe1, payload);
}

// stb_image_write's JPEG of `p`: SOI, its APP0, then the tables, the frame
// and the scan.
inline std::vector<std::uint8_t> plainJpeg(const Picture& p) {
    std::vector<std::uint8_t> file;
    stbi_write_jpg_to_func(collect, &file, p.width, p.height, 1, p.gray.data(), 95);
    return file;
}

// A JPEG with `segments` after SOI, in that order, in place of stb's APP0.
inline std::vector<std::uint8_t> jpegWithSegments(const Picture& p,
                                                  const std::vector<std::vector<std::uint8_t>>& segments) {
    const std::vector<std::uint8_t> plain = plainJpeg(p);
    std::size_t rest = 2;
    if (plain[2] == 0xff && plain[3] == 0xe0) rest += 2 + (plain[4] << 8 | plain[5]);
    std::vector<std::uint8_t> file = {0xff, 0xd8};
    for (const auto& s : segments) file.insert(file.end(), s.begin(), s.end());
    file.insert(file.end(), plain.begin() + static_cast<long>(rest), plain.end());
    return file;
}

// A JPEG whose first segment, APP1, carries EXIF orientation `orientation`
// (0: none).
inline std::vector<std::uint8_t> jpeg(const Picture& p, int orientation = 0) {
    std::vector<std::uint8_t> file = plainJpeg(p);
    if (orientation == 0) return file;
    const std::vector<std::uint8_t> app1 = exifSegment(orientation);
    file.insert(file.begin() + 2, app1.begin(), app1.end());
    return file;
}

// A CMYK JPEG of `p` as Photoshop writes one: an Adobe marker, the inks
// stored inverted (255: none), the gray in the black ink alone.
inline std::vector<std::uint8_t> cmykJpeg(const Picture& p) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(p.width) * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c) row[4 * x + c] = c == 3 ? p.gray[y * p.width + x] : 255;
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> file(out, out + size);
    std::free(out);
    return file;
}

// `file`, a JPEG, without its segments of marker `marker` before the scan.
inline std::vector<std::uint8_t> withoutSegments(const std::vector<std::uint8_t>& file, std::uint8_t marker) {
    std::vector<std::uint8_t> kept(file.begin(), file.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at + 1] != 0xda) {
        const std::size_t end = at + 2 + (file[at + 2] << 8 | file[at + 3]);
        if (file[at + 1] != marker)
            kept.insert(kept.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
        at = end;
    }
    kept.insert(kept.end(), file.begin() + static_cast<long>(at), file.end());
    return kept;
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

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = 0xffffffff;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// A PNG with an eXIf chunk holding `exif`, after IHDR or just before IEND.
inline std::vector<std::uint8_t> pngWithExif(const Picture& p, const std::vector<std::uint8_t>& exif,
                                             bool beforeImage) {
    std::vector<std::uint8_t> file = png(p);
    std::vector<std::uint8_t> chunk;
    const auto n = static_cast<std::uint32_t>(exif.size());
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(n >> shift));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    const std::uint32_t crc = crc32(chunk.data() + 4, chunk.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    const std::size_t at = beforeImage ? 8 + 25 : file.size() - 12;  // after IHDR, or before IEND
    file.insert(file.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
    return file;
}

// An extended WebP (VP8X, its EXIF flag set) with an EXIF chunk after the
// picture holding `exif`.
inline std::vector<std::uint8_t> webpWithExif(const Picture& p, const std::vector<std::uint8_t>& exif) {
    const std::vector<std::uint8_t> simple = webp(p);
    tools::ByteWriter b;
    b.text("VP8X");
    b.u32(10);
    b.u32(0x08);  // EXIF present; three reserved bytes
    for (int v : {p.width - 1, p.height - 1}) b.u8(v), b.u16(static_cast<std::uint32_t>(v) >> 8);
    b.bytes.insert(b.bytes.end(), simple.begin() + 12, simple.end());
    b.text("EXIF");
    b.u32(static_cast<std::uint32_t>(exif.size()));
    b.bytes.insert(b.bytes.end(), exif.begin(), exif.end());
    if (exif.size() % 2) b.u8(0);
    tools::ByteWriter riff;
    riff.text("RIFF");
    riff.u32(static_cast<std::uint32_t>(b.bytes.size() + 4));
    riff.text("WEBP");
    riff.bytes.insert(riff.bytes.end(), b.bytes.begin(), b.bytes.end());
    return riff.bytes;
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

// A 16-bit WAV (or another libsndfile `format`) of `channels` at `rate`,
// frames interleaved.
inline void wav(const fs::path& path, int rate, int channels, const std::vector<float>& samples,
                int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(f);
}

}  // namespace pack::test
