/*
 * Models the digit's latch: write() stores the byte and logs it with its time in a ring, and the
 * decoders read the latch back as a digit or character. The table holds lit segments as 1 while
 * the latch holds them as 0, so patternOf() and digit() invert between the two.
 */
#include "seven_segment.h"

namespace emu {

namespace {

// Lit segments of each digit, by segment bit (1 = lit), decimal point off.
enum : std::uint8_t {
    // Bit 4, the decimal point, has no name here, and no table entry sets it.
    kTop = 1 << 7,
    kUpperRight = 1 << 6,
    kLowerRight = 1 << 5,
    kBottom = 1 << 3,
    kLowerLeft = 1 << 2,
    kMiddle = 1 << 1,
    kUpperLeft = 1 << 0,
};
constexpr std::uint8_t kLit[16] = {
    kTop | kUpperRight | kLowerRight | kBottom | kLowerLeft | kUpperLeft,            // 0
    kUpperRight | kLowerRight,                                                       // 1
    kTop | kUpperRight | kMiddle | kLowerLeft | kBottom,                             // 2
    kTop | kUpperRight | kMiddle | kLowerRight | kBottom,                            // 3
    kUpperLeft | kMiddle | kUpperRight | kLowerRight,                                // 4
    kTop | kUpperLeft | kMiddle | kLowerRight | kBottom,                             // 5
    kTop | kUpperLeft | kMiddle | kLowerLeft | kLowerRight | kBottom,                // 6
    kTop | kUpperRight | kLowerRight,                                                // 7
    kTop | kUpperRight | kLowerRight | kBottom | kLowerLeft | kUpperLeft | kMiddle,  // 8
    kTop | kUpperRight | kLowerRight | kBottom | kUpperLeft | kMiddle,               // 9
    kTop | kUpperRight | kLowerRight | kLowerLeft | kUpperLeft | kMiddle,            // A
    kUpperLeft | kLowerLeft | kMiddle | kLowerRight | kBottom,                       // b
    kTop | kUpperLeft | kLowerLeft | kBottom,                                        // C
    kUpperRight | kLowerRight | kMiddle | kLowerLeft | kBottom,                      // d
    kTop | kUpperLeft | kMiddle | kLowerLeft | kBottom,                              // E
    kTop | kUpperLeft | kMiddle | kLowerLeft,                                        // F
};

}  // namespace

// Only the low four bits of the argument count. For 1 the lit segments are 0x60, so the pattern is
// 0x9f, with the decimal point dark.
std::uint8_t SevenSegment::patternOf(int digit) { return static_cast<std::uint8_t>(~kLit[digit & 0xf]); }

std::uint32_t SevenSegment::read(std::uint32_t offset, unsigned) {
    bus_.guestError(*this, "read of the write-only latch");
    return peek(offset);
}

void SevenSegment::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    // A store of the wrong size or offset is reported, but its low byte is still latched and
    // logged.
    if (offset != 0 || size != 1) bus_.guestError(*this, "latch written other than by a byte store at its address");
    latch_ = static_cast<std::uint8_t>(value);
    if (ring_.size() < kHistoryKept) {
        ring_.push_back({timing_.now(), latch_});
    } else {
        // Once the ring is full, the new entry replaces the oldest, and next_ moves on to the one
        // that is now oldest.
        ring_[next_] = {timing_.now(), latch_};
        next_ = (next_ + 1) % kHistoryKept;
    }
    ++changes_;
}

std::vector<SevenSegment::Change> SevenSegment::history() const {
    // While the ring is filling, next_ is 0 and the second range is empty. Once full, with next_
    // at 3, entries 3 to 4095 come first, then 0 to 2.
    std::vector<Change> h(ring_.begin() + static_cast<std::ptrdiff_t>(next_), ring_.end());
    h.insert(h.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(next_));
    return h;
}

std::optional<int> SevenSegment::digit() const {
    // The decimal point is masked out, so 0x9f and 0x8f both decode as 1.
    std::uint8_t lit = static_cast<std::uint8_t>(~latch_) & ~0x10;
    for (int d = 0; d < 16; ++d)
        if (kLit[d] == lit) return d;
    return std::nullopt;
}

char SevenSegment::character() const {
    // Tested first, because digit() finds no match for a dark display and would lead to '?'.
    if (blank()) return ' ';
    auto d = digit();
    return d ? "0123456789AbCdEF"[*d] : '?';
}

}  // namespace emu
