// The RAM's storage: zeros from the start, and a clear that zeroes exactly
// its range whether the range's ends fall inside a page or on its edges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "core/zeroed_bytes.h"

namespace emu {
namespace {

TEST(ZeroedBytes, StartsAsZerosAndClearsExactlyItsRange) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    ZeroedBytes bytes(8 * page);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    struct Range {
        std::size_t offset, length;
    };
    const Range ranges[] = {
        {5, 9},                // inside one page
        {page - 3, 6},         // across one page boundary, no whole page
        {page + 7, 3 * page},  // whole pages with a head and a tail
        {2 * page, 2 * page},  // page-aligned at both ends
        {0, 8 * page},         // everything
        {3 * page + 1, 0},     // nothing
    };
    for (const Range& r : ranges) {
        std::fill(bytes.begin(), bytes.end(), 0xa5);
        bytes.clear(r.offset, r.length);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool inside = i >= r.offset && i < r.offset + r.length;
            ASSERT_EQ(bytes.data()[i], inside ? 0 : 0xa5) << "byte " << i << " of " << r.offset << "+" << r.length;
        }
    }
}

}  // namespace
}  // namespace emu
