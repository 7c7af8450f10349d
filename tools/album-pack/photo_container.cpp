#include "photo_container.h"

#include <cstring>

namespace pack {

namespace {

using Bytes = std::span<const std::uint8_t>;

// What a walk of a file's structure found.
struct Walk {
    const char* cut = nullptr;  // where the file ends too soon, or nullptr
    Bytes exif;
};

Walk cutShortWalk(const char* why) { return {why, {}}; }

bool has(Bytes b, std::size_t at, std::size_t n) { return at <= b.size() && n <= b.size() - at; }
bool startsWith(Bytes b, std::size_t at, const char* text, std::size_t n) {
    return has(b, at, n) && std::memcmp(b.data() + at, text, n) == 0;
}
std::uint32_t be16(Bytes b, std::size_t at) { return b[at] << 8 | b[at + 1]; }
std::uint32_t be32(Bytes b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
std::uint32_t le16(Bytes b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// The bytes after "Exif\0\0", or all of them when they begin otherwise.
Bytes withoutExifHeader(Bytes block) { return startsWith(block, 0, "Exif\0\0", 6) ? block.subspan(6) : block; }

// Past the entropy-coded data of a scan, at the marker that ends it (an FF
// not followed by a stuffed 00, a restart marker or another fill FF); the
// size of the file when none does.
std::size_t endOfScan(Bytes b, std::size_t at) {
    while (at < b.size()) {
        const void* ff = std::memchr(b.data() + at, 0xff, b.size() - at);
        if (!ff) return b.size();
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - b.data());
        if (at + 1 >= b.size()) return b.size();
        const std::uint8_t next = b[at + 1];
        if (next != 0x00 && next != 0xff && (next < 0xd0 || next > 0xd7)) return at;
        ++at;
    }
    return b.size();
}

// The segment whose length field is at `at`: past it (and past the scan
// that follows a start-of-scan), with an EXIF block kept in `w`; 0 when the
// walk stops there, `w.cut` set when the file ends inside it.
std::size_t pastSegment(Bytes b, std::size_t at, std::uint8_t marker, Walk& w) {
    auto stop = [&](const char* cut) -> std::size_t {
        w.cut = cut;
        return 0;
    };
    if (!has(b, at, 2)) return stop("it ends inside a segment");
    const std::uint32_t length = be16(b, at);
    if (length < 2) return stop(nullptr);  // the decoder judges
    if (!has(b, at, length)) return stop("it ends inside a segment");
    const Bytes payload = b.subspan(at + 2, length - 2);
    if (marker == 0xe1 && w.exif.empty() && startsWith(payload, 0, "Exif\0\0", 6)) w.exif = payload.subspan(6);
    at += length;
    if (marker != 0xda) return at;
    at = endOfScan(b, at);
    return at < b.size() ? at : stop("it ends inside the compressed picture");
}

Walk walkJpeg(Bytes b) {
    Walk w;
    for (std::size_t at = 2;;) {                                           // past SOI
        while (has(b, at, 2) && b[at] == 0xff && b[at + 1] == 0xff) ++at;  // fill bytes
        if (!has(b, at, 2)) return cutShortWalk("it ends before the end-of-image marker");
        if (b[at] != 0xff) return w;  // not a marker: the decoder judges
        const std::uint8_t marker = b[at + 1];
        at += 2;
        if (marker == 0xd9) return w;                                        // EOI
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        at = pastSegment(b, at, marker, w);
        if (at == 0) return w;
    }
}

Walk walkPng(Bytes b) {
    Walk w;
    for (std::size_t at = 8;;) {
        if (!has(b, at, 8)) return cutShortWalk("it ends before the IEND chunk");
        const std::uint32_t length = be32(b, at);
        if (length > 0x7fffffff) return w;
        if (!has(b, at + 8, std::size_t{length} + 4)) return cutShortWalk("it ends inside a chunk");
        if (startsWith(b, at + 4, "eXIf", 4) && w.exif.empty()) w.exif = b.subspan(at + 8, length);
        if (startsWith(b, at + 4, "IEND", 4)) return w;
        at += 12 + std::size_t{length};
    }
}

// Sub-blocks of a GIF (a size byte, then that many bytes) up to the empty
// one; the position past it, or 0 when the file ends first.
std::size_t pastSubBlocks(Bytes b, std::size_t at) {
    while (has(b, at, 1)) {
        if (b[at] == 0) return at + 1;
        at += 1 + std::size_t{b[at]};
    }
    return 0;
}

// The bytes of the colour table a GIF's packed field announces.
std::size_t colourTable(std::uint8_t packed) { return packed & 0x80 ? 3u << ((packed & 7) + 1) : 0; }

Walk walkGif(Bytes b) {
    const Walk cut = cutShortWalk("it ends before the end of its first image");
    if (!has(b, 0, 13)) return cut;
    std::size_t at = 13 + colourTable(b[10]);
    while (has(b, at, 1) && b[at] == 0x21)  // an extension: its label, then sub-blocks
        if (!has(b, at, 2) || !(at = pastSubBlocks(b, at + 2))) return cut;
    if (!has(b, at, 1)) return cut;
    if (b[at] != 0x2c) return {};  // the trailer, or not GIF structure: the decoder judges
    if (!has(b, at, 10)) return cut;
    at += 10 + colourTable(b[at + 9]) + 1;  // descriptor, colour table, LZW code size
    return pastSubBlocks(b, at) ? Walk{} : cut;
}

Walk walkBmp(Bytes b) {
    Walk w;
    const char* cut = "it ends before the rows its header gives";
    if (!has(b, 0, 18)) return cutShortWalk(cut);
    const std::uint32_t offset = le32(b, 10), header = le32(b, 14);
    std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
    if (header == 12 && has(b, 14, 12)) {  // OS/2's core header
        width = le16(b, 18), height = le16(b, 20), bits = le16(b, 24);
    } else if (header >= 40 && has(b, 14, 20)) {
        const auto w32 = static_cast<std::int32_t>(le32(b, 18)), h32 = static_cast<std::int32_t>(le32(b, 22));
        width = w32 < 0 ? 0 : w32;
        height = h32 < 0 ? -std::int64_t{h32} : h32;  // negative: rows from the top
        bits = le16(b, 28), compression = le32(b, 30);
    } else {
        return w;  // a header the decoder judges
    }
    constexpr std::uint64_t kRgb = 0, kBitfields = 3, kLargest = 1 << 24;  // stb_image's largest side
    if ((compression != kRgb && compression != kBitfields) || width > kLargest || height > kLargest || bits > 64)
        return w;  // the decoder judges
    const std::uint64_t row = (width * bits + 31) / 32 * 4;
    return offset + row * height > b.size() ? cutShortWalk(cut) : w;
}

Walk walkWebp(Bytes b) {
    Walk w;
    const std::uint64_t riffEnd = 8 + std::uint64_t{le32(b, 4)};
    if (riffEnd > b.size()) return cutShortWalk("it ends before the size its RIFF header gives");
    for (std::size_t at = 12; has(b, at, 8) && at < riffEnd;) {
        const std::uint32_t size = le32(b, at + 4);
        if (!has(b, at + 8, size)) return w;
        if (startsWith(b, at, "EXIF", 4)) {
            w.exif = withoutExifHeader(b.subspan(at + 8, size));
            return w;
        }
        at += 8 + std::size_t{size} + (size & 1);
    }
    return w;
}

Walk walk(Bytes file, PhotoFormat format) {
    switch (format) {
        case PhotoFormat::Jpeg: return walkJpeg(file);
        case PhotoFormat::Png: return walkPng(file);
        case PhotoFormat::Gif: return walkGif(file);
        case PhotoFormat::Bmp: return walkBmp(file);
        case PhotoFormat::Webp: return walkWebp(file);
        case PhotoFormat::Tiff:
        case PhotoFormat::Unknown: break;  // libtiff reports its own cut files
    }
    return {};
}

}  // namespace

PhotoFormat photoFormat(Bytes file) {
    if (startsWith(file, 0, "\xff\xd8\xff", 3)) return PhotoFormat::Jpeg;
    if (startsWith(file, 0, "\x89PNG", 4)) return PhotoFormat::Png;
    if (startsWith(file, 0, "GIF8", 4)) return PhotoFormat::Gif;
    if (startsWith(file, 0, "BM", 2)) return PhotoFormat::Bmp;
    if (startsWith(file, 0, "II*\0", 4) || startsWith(file, 0, "MM\0*", 4)) return PhotoFormat::Tiff;
    if (startsWith(file, 0, "RIFF", 4) && startsWith(file, 8, "WEBP", 4)) return PhotoFormat::Webp;
    return PhotoFormat::Unknown;
}

const char* formatName(PhotoFormat format) {
    switch (format) {
        case PhotoFormat::Jpeg: return "JPEG";
        case PhotoFormat::Png: return "PNG";
        case PhotoFormat::Gif: return "GIF";
        case PhotoFormat::Bmp: return "BMP";
        case PhotoFormat::Tiff: return "TIFF";
        case PhotoFormat::Webp: return "WebP";
        case PhotoFormat::Unknown: break;
    }
    return "unknown";
}

std::string cutShort(Bytes file, PhotoFormat format) {
    const Walk w = walk(file, format);
    return w.cut ? std::string("cut short: ") + w.cut : std::string();
}

Bytes exifBlock(Bytes file, PhotoFormat format) { return walk(file, format).exif; }

}  // namespace pack
