// The harness's image files where neither libpng nor giflib is at hand
// (the WebAssembly build): PNG files written by this file alone, their
// pixels in stored (uncompressed) deflate blocks, which every PNG reader
// takes; reading PNG files and writing GIF animations need the libraries,
// and say so when asked for.
#include <array>
#include <cstdio>
#include <memory>

#include "harness/image_files.h"

namespace emu {

namespace {

// Built once, on the first call. Entry n is what eight shift steps make of byte n under the
// reflected CRC-32 polynomial: n = 128 shifts down to 1 in seven steps, and the eighth gives
// 0xedb88320.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Sums from index `from` to the end, so putChunk can check a chunk in place inside the growing
// file; an empty range gives 0.
std::uint32_t crc32(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) c = crcTable()[(c ^ bytes[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Most significant byte first, as PNG and the zlib trailer want it: 320 becomes 00 00 01 40.
void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, but the CRC covers type and data, so `typed` marks the place
// just after the length. It is an index because the inserts may move the buffer. `type` must hold
// at least four characters.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out, typed));
}

// A zlib stream of stored blocks: each row gets its filter byte 0 (none).
std::vector<std::uint8_t> storedZlib(int width, int height, int channels, const std::uint8_t* pixels) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * rowBytes, pixels + (y + 1) * rowBytes);
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    // A stored block's length field has 16 bits, so longer data is split: 320 x 240 RGB gives 240
    // * 961 = 230640 bytes, three full blocks and one of 34035.
    constexpr std::size_t kBlock = 65535;
    // The test at == 0 emits one block even for empty input, since the stream needs a block marked
    // final.
    for (std::size_t at = 0; at == 0 || at < raw.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, raw.size() - at);
        // Bit 0 marks the last block and the two type bits stay 0 for stored; the rest pads to a
        // whole byte.
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is followed by its ones' complement, both low byte first, which decoders
        // compare.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // Adler-32 runs over the unpacked rows, filter bytes included, not over the block headers.
    // Reducing at each step keeps both sums below 65521, so they fit in 16 bits each.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(z, b << 16 | a);
    return z;
}

// `colorType` and `channels` must agree, as the header states one and the row size follows the
// other: 0 with 1 for gray, 2 with 3 for RGB.
void writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, std::uint8_t colorType,
              int channels) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    // Eight bits per sample, the colour type, then zeros for deflate, the standard filter set and
    // no interlacing.
    header.insert(header.end(), {8, colorType, 0, 0, 0});
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(width, height, channels, pixels));
    putChunk(png, "IEND", {});
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw ImageError(path + ": cannot create");
    // fwrite may only fill the stdio buffer, so the flush is tested too, to catch a full disk
    // here.
    if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() || std::fflush(file.get()) != 0)
        throw ImageError(path + ": write failed");
}

}  // namespace

void writePngGray(const std::string& path, int width, int height, const std::uint8_t* pixels) {
    writePng(path, width, height, pixels, 0, 1);
}

void writePngRgb(const std::string& path, int width, int height, const std::uint8_t* pixels) {
    writePng(path, width, height, pixels, 2, 3);
}

GrayImage readPngGray(const std::string& path, int, int, const std::string&) {
    throw ImageError(path + ": comparing with a PNG file needs libpng, which this build does not have");
}

GifWriter::GifWriter(const std::string& path, int width, int height, const std::vector<std::uint32_t>&)
    : path_(path), width_(width), height_(height) {
    throw ImageError(path + ": GIF recordings need giflib, which this build does not have");
}

// No GifWriter is ever made here (its constructor throws), so the rest
// has nothing to do.
GifWriter::~GifWriter() = default;

void GifWriter::check(int, const char*) {}

void GifWriter::addFrame(const std::uint8_t*, int) {}

void GifWriter::close() {}

}  // namespace emu
