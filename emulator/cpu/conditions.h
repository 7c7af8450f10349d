// The condition field of ARM instructions and of Thumb's conditional
// branches: whether it holds for the CPSR's flags NZCV.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/cpu_state.h"

namespace emu {

constexpr bool conditionHolds(std::uint32_t cond, std::uint32_t cpsr) {
    const bool n = cpsr & kCpsrN, z = cpsr & kCpsrZ, c = cpsr & kCpsrC, v = cpsr & kCpsrV;
    switch (cond & 15) {
        case 0x0: return z;
        case 0x1: return !z;
        case 0x2: return c;
        case 0x3: return !c;
        case 0x4: return n;
        case 0x5: return !n;
        case 0x6: return v;
        case 0x7: return !v;
        case 0x8: return c && !z;
        case 0x9: return !c || z;
        case 0xa: return n == v;
        case 0xb: return n != v;
        case 0xc: return !z && n == v;
        case 0xd: return z || n != v;
        case 0xe: return true;
        default: return false;  // NV: never
    }
}

// The same by table, for a condition known only at run time: indexed by
// the condition (bits 7:4) and the flags (bits 3:0).
inline constexpr std::array<bool, 256> kConditionTable = [] {
    std::array<bool, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = conditionHolds(i >> 4, (i & 15) << 28);
    return table;
}();

inline bool conditionPassed(std::uint32_t cond, std::uint32_t cpsr) { return kConditionTable[cond << 4 | cpsr >> 28]; }

}  // namespace emu
