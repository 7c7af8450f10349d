#include "thumb_loop.h"

#include "cpu/thumb_equivalent.h"

namespace emu {

using u32 = std::uint32_t;

std::optional<std::vector<std::uint32_t>> armEquivalentLoop(std::span<const std::uint16_t> halfwords) {
    if (halfwords.empty()) return std::nullopt;
    const auto n = static_cast<std::int32_t>(halfwords.size());
    std::vector<std::uint32_t> words;
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        auto word = thumb::armEquivalent(halfwords[i]);
        if (!word) return std::nullopt;
        words.push_back(*word);
    }
    // The last: B<cond> or B back to the first, at 4 + 2 * offset from it.
    const u32 last = halfwords.back();
    u32 cond;
    std::int32_t offset;
    if ((last >> 12) == 0b1101 && ((last >> 8) & 15) < 14) {
        cond = (last >> 8) & 15;
        offset = static_cast<std::int8_t>(last & 0xff);
    } else if ((last >> 11) == 0b11100) {
        cond = 0xe;
        offset = static_cast<std::int32_t>(last << 21) >> 21;
    } else {
        return std::nullopt;
    }
    if (4 + 2 * offset != -2 * (n - 1)) return std::nullopt;
    // In ARM words, the block's start is n + 1 words behind the branch's PC.
    words.push_back(cond << 28 | 0x0a000000 | (static_cast<u32>(-(n + 1)) & 0xffffff));
    return words;
}

}  // namespace emu
