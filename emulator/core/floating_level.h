// What a line that nothing drives reads.  A floating input or an unwired
// data-bus bit has no defined level on the board: it may read either way,
// and differently from one moment to the next.  The models that have such
// lines read them from this pattern, a 32-bit mix (murmur3's finaliser) of
// a seed, the line's place and a count of the changes around it so far: a
// run repeats for a given seed, the lines differ from each other, and a
// line keeps its level while nothing around it changes (so that a polling
// loop still reads the same word and may be waited through as one).
#pragma once

#include <cstdint>

namespace emu {

inline std::uint32_t floatingPattern(std::uint32_t seed, std::uint32_t place, std::uint32_t changes) {
    std::uint32_t h = seed ^ (place * 0x9e3779b9u) ^ (changes * 0x85ebca6bu);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

}  // namespace emu
