// Unsigned 64-bit division by a divisor that stays the same for a long
// while (a DMA unit's time, a cycle's picoseconds at one MCLK), by a
// multiplication instead of a division at each use.
//
// With r = floor((2^64 - 1) / d), n * r / 2^64 lies in (n / d - 1, n / d]:
// its whole part is the quotient or one less, and one comparison of the
// remainder makes it exact for every n and every d > 0.
#pragma once

#include <cstdint>

namespace emu {

class Divider {
public:
    explicit Divider(std::uint64_t divisor = 1) : divisor_(divisor), reciprocal_(UINT64_MAX / divisor) {}

    std::uint64_t divisor() const { return divisor_; }
    // floor(n / divisor()).
    std::uint64_t quotient(std::uint64_t n) const {
        std::uint64_t q = static_cast<std::uint64_t>((static_cast<unsigned __int128>(n) * reciprocal_) >> 64);
        if (n - q * divisor_ >= divisor_) ++q;
        return q;
    }

private:
    std::uint64_t divisor_;
    std::uint64_t reciprocal_;
};

}  // namespace emu
