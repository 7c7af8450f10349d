// Virtual time of the emulated board.
//
// Time is counted in picoseconds since reset, so that every clock the chip
// derives from MCLK (51.2 MHz at reset, 64 MHz once the firmware sets the
// PLL) and every device rate maps onto one integer scale.  2^64 ps is about
// 213 days of board time.
#pragma once

#include <cstdint>

namespace emu {

using VirtualTime = std::uint64_t;  // picoseconds

constexpr VirtualTime kPicosPerNano = 1000;
constexpr VirtualTime kPicosPerMicro = 1000 * kPicosPerNano;
constexpr VirtualTime kPicosPerMilli = 1000 * kPicosPerMicro;
constexpr VirtualTime kPicosPerSecond = 1000 * kPicosPerMilli;

constexpr VirtualTime microseconds(std::uint64_t us) { return us * kPicosPerMicro; }
constexpr VirtualTime milliseconds(std::uint64_t ms) { return ms * kPicosPerMilli; }
constexpr VirtualTime seconds(std::uint64_t s) { return s * kPicosPerSecond; }

constexpr double toMilliseconds(VirtualTime t) { return static_cast<double>(t) / static_cast<double>(kPicosPerMilli); }

// Duration of `cycles` periods of a clock of `hz`, rounded down (in 64
// bits where the product fits: a 128-bit division is a library call).
constexpr VirtualTime cyclesToTime(std::uint64_t cycles, std::uint64_t hz) {
    std::uint64_t picos = 0;
    if (!__builtin_mul_overflow(cycles, kPicosPerSecond, &picos)) return picos / hz;
    return static_cast<VirtualTime>(static_cast<unsigned __int128>(cycles) * kPicosPerSecond / hz);
}

// Whole periods of a clock of `hz` that fit in `t`.
constexpr std::uint64_t timeToCycles(VirtualTime t, std::uint64_t hz) {
    std::uint64_t scaled = 0;
    if (!__builtin_mul_overflow(t, hz, &scaled)) return scaled / kPicosPerSecond;
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(t) * hz / kPicosPerSecond);
}

}  // namespace emu
