/*
 * Converts between GrayCodes and the bytes of a 4-bit BMP. bmp4File appends header, gray palette
 * and rows in file order; parseBmp4 checks the fields it depends on before it unpacks the rows.
 * Both complement each pixel as 15 - code, because codes rise towards black and palette entries
 * towards white.
 */
#include "formats/bmp4.h"

#include "formats/bytes.h"

namespace tools {

namespace {

// 72 / 0.0254 m = 2834.6, rounded.
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

// Two pixels share a byte and rows have no padding, so the width must be even: 320 x 240 gives 160
// * 240 = 38400 bytes.
std::uint32_t dataSize(int width, int height) { return static_cast<std::uint32_t>(width / 2 * height); }

}  // namespace

std::vector<std::uint8_t> bmp4File(const GrayCodes& image) {
    const std::uint32_t size = dataSize(image.width, image.height);
    ByteWriter b;
    b.text("BM");
    b.u32(kBmp4HeaderSize + size);
    b.u32(0);
    b.u32(kBmp4HeaderSize);
    b.u32(40);
    b.u32(static_cast<std::uint32_t>(image.width));
    b.u32(static_cast<std::uint32_t>(image.height));
    b.u16(1);
    b.u16(4);
    b.u32(0);
    b.u32(size);
    b.u32(kPixelsPerMetre);
    b.u32(kPixelsPerMetre);
    b.u32(kGrayCodes);
    b.u32(kGrayCodes);
    // The multiplication copies one gray into blue, green and red and leaves the fourth byte 0: v
    // = 10 gives 170, stored as 0x00aaaaaa.
    for (std::uint32_t v = 0; v < kGrayCodes; ++v) b.u32(v * 17 * 0x010101);
    // Codes 3 and 12 side by side become the nibbles 12 and 3, byte 0xc3.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; x += 2) b.u8((15 - image.at(x, y)) << 4 | (15 - image.at(x + 1, y)));
    return b.bytes;
}

bool parseBmp4(const std::vector<std::uint8_t>& file, int width, int height, GrayCodes& image, std::string& error) {
    auto fail = [&](std::string why) {
        error = std::move(why);
        return false;
    };
    // le32 and le16 do not check bounds; this length test covers the header and palette reads
    // below.
    if (file.size() < kBmp4HeaderSize || file[0] != 'B' || file[1] != 'M') return fail("not a BMP file");
    const std::uint32_t offset = le32(file, 10), fileWidth = le32(file, 18), fileHeight = le32(file, 22);
    const std::uint32_t bits = le16(file, 28), compression = le32(file, 30);
    if (le32(file, 14) != 40) return fail("a 40-byte BITMAPINFOHEADER expected, not " + std::to_string(le32(file, 14)));
    if (bits != 4) return fail("4 bits per pixel expected, not " + std::to_string(bits));
    if (compression != 0) return fail("uncompressed pixels expected, not compression " + std::to_string(compression));
    // A negative height, the mark of a top-down BMP, is a huge unsigned number and fails here; the
    // message shows it signed.
    if (fileWidth != static_cast<std::uint32_t>(width) || fileHeight != static_cast<std::uint32_t>(height))
        return fail(std::to_string(width) + " x " + std::to_string(height) + " pixels expected, not " +
                    std::to_string(fileWidth) + " x " + std::to_string(static_cast<std::int32_t>(fileHeight)) +
                    (static_cast<std::int32_t>(fileHeight) < 0 ? " (top row first: shown upside down)" : ""));
    if (offset < 54 + 64) return fail("the pixel data at " + std::to_string(offset) + " overlaps the palette");
    for (std::uint32_t v = 0; v < kGrayCodes; ++v)
        if ((le32(file, 54 + 4 * v) & 0xffffff) != v * 17 * 0x010101)
            return fail("palette entry " + std::to_string(v) + " is not gray " + std::to_string(v * 17) +
                        " (the panel shows value v as gray 17 v)");
    const std::uint32_t size = dataSize(width, height);
    if (std::uint64_t{offset} + size > file.size())  // in 64 bits: an offset near 4 GB must not wrap
        return fail("the pixel data is cut short (" +
                    std::to_string(file.size() - std::min<std::size_t>(offset, file.size())) + " of " +
                    std::to_string(size) + " bytes)");
    image = GrayCodes(width, height);
    const int pitch = width / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2) {
            // Picture row 0 is the last row in the file: with height 240, y = 0 reads file row
            // 239.
            const std::uint8_t byte = file[offset + static_cast<std::size_t>(height - 1 - y) * pitch + x / 2];
            image.at(x, y) = 15 - (byte >> 4);
            image.at(x + 1, y) = 15 - (byte & 0xf);
        }
    return true;
}

}  // namespace tools
