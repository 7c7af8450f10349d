/*
 * Looks up the orientation in an EXIF block by checking the TIFF header, then scanning IFD0's
 * entries up to the first with the tag. Reader hides the byte order but checks no bounds itself,
 * so has() must come before its reads.
 */
#include "exif_orientation.h"

namespace pack {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

class Reader {
public:
    Reader(std::span<const std::uint8_t> b, bool big) : b_(b), big_(big) {}
    // Written as a subtraction because at + n could overflow.
    bool has(std::size_t at, std::size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    std::uint32_t u16(std::size_t at) const { return big_ ? (b_[at] << 8 | b_[at + 1]) : (b_[at] | b_[at + 1] << 8); }
    std::uint32_t u32(std::size_t at) const {
        return big_ ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16);
    }

private:
    std::span<const std::uint8_t> b_;
    bool big_;
};

}  // namespace

int exifOrientation(std::span<const std::uint8_t> block) {
    // These 8 bytes cover the header reads at 2 and 4 below.
    if (block.size() < 8 || block[0] != block[1] || (block[0] != 'I' && block[0] != 'M')) return 1;
    const Reader r(block, block[0] == 'M');
    if (r.u16(2) != 42) return 1;
    const std::size_t ifd = r.u32(4);
    if (!r.has(ifd, 2)) return 1;
    const std::uint32_t entries = r.u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + 12 * std::size_t{i};
        if (!r.has(entry, 12)) return 1;
        if (r.u16(entry) != kOrientationTag) continue;
        // A SHORT fills the first two bytes of the 4-byte value field in either byte order.
        const std::uint32_t value = r.u16(entry + 8);
        return r.u16(entry + 2) == kShort && r.u32(entry + 4) == 1 && value >= 1 && value <= 8 ? static_cast<int>(value)
                                                                                               : 1;
    }
    return 1;
}

}  // namespace pack
