// The reciprocal division against the hardware's, where an estimate one
// short would show: at and around multiples of the divisor, and at the top
// of the range, for the divisors the models use and the extremes.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/divider.h"

namespace emu {
namespace {

TEST(DividerTest, QuotientIsExactAtAndAroundMultiplesAndAtTheTop) {
    const std::uint64_t divisors[] = {1,
                                      2,
                                      3,
                                      7,
                                      15'625,
                                      19'531,
                                      62'500,
                                      78'125,
                                      1ull << 32,
                                      (1ull << 32) + 1,
                                      1ull << 63,
                                      (1ull << 63) + 1,
                                      UINT64_MAX - 1,
                                      UINT64_MAX};
    for (const std::uint64_t d : divisors) {
        const Divider divider(d);
        const std::uint64_t top = UINT64_MAX / d;
        for (const std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1000}, top - 1, top}) {
            const std::uint64_t m = k * d;  // wraps for the largest divisors: more numbers to try
            for (const std::uint64_t n : {m, m + 1, m + d - 1, m - 1, UINT64_MAX, UINT64_MAX - d})
                EXPECT_EQ(divider.quotient(n), n / d) << n << " / " << d;
        }
    }
}

}  // namespace
}  // namespace emu
