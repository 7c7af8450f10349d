#include "poll_loop.h"

#include "cpu/alu.h"

namespace emu {

namespace {

constexpr std::uint32_t kAlways = 0xe;
constexpr std::uint32_t kNotEqual = 0x1;

}  // namespace

std::optional<PollLoop> recognisePollLoop(std::uint32_t address, std::span<const std::uint32_t> words) {
    if (words.size() != 3) return std::nullopt;
    const std::uint32_t load = words[0], test = words[1], branch = words[2];

    // bne back to the block's start.
    if ((branch >> 28) != kNotEqual || ((branch >> 24) & 0xf) != 0xa) return std::nullopt;
    const auto offset24 = static_cast<std::int32_t>(branch << 8) >> 8;
    if (address + 8 + 8 + static_cast<std::uint32_t>(offset24 * 4) != address) return std::nullopt;

    // ldr rT, [rB, #±imm12]: word, offset addressing, no writeback.
    if ((load >> 28) != kAlways || (load & 0x0f700000) != 0x05100000) return std::nullopt;
    const int rb = (load >> 16) & 0xf, rt = (load >> 12) & 0xf;
    if (rb == 15 || rt == 15 || rt == rb) return std::nullopt;
    const std::int32_t off =
        (load >> 23) & 1 ? static_cast<std::int32_t>(load & 0xfff) : -static_cast<std::int32_t>(load & 0xfff);

    // tst rT, #imm or tst rT, rM (no shift).
    if ((test >> 28) != kAlways || ((test >> 16) & 0xf) != static_cast<std::uint32_t>(rt)) return std::nullopt;
    if ((test & 0x0ff0f000) == 0x03100000) return PollLoop{rb, off, std::nullopt, alu::rotatedImmediate(test)};
    if ((test & 0x0ff0fff0) == 0x01100000) {
        const int rm = test & 0xf;
        if (rm == 15 || rm == rt) return std::nullopt;
        return PollLoop{rb, off, rm, 0};
    }
    return std::nullopt;
}

}  // namespace emu
