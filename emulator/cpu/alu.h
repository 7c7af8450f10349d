// The ARM7TDMI's barrel shifter and adder, with the carry and overflow
// they produce: shared by the ARM and Thumb instruction sets.
#pragma once

#include <cstdint>

#include "cpu/cpu_state.h"

namespace emu::alu {

enum Shift : unsigned { kLsl, kLsr, kAsr, kRor };

constexpr std::uint32_t ror(std::uint32_t v, unsigned n) { return n == 0 ? v : (v >> n) | (v << (32 - n)); }

// An ARM data-processing or MSR immediate: bits 7:0 rotated right by twice
// bits 11:8.
constexpr std::uint32_t rotatedImmediate(std::uint32_t op) { return ror(op & 0xff, (op >> 7) & 0x1e); }

// A shift by an immediate amount (0-31) as instructions encode it: LSR
// and ASR #0 mean #32, ROR #0 means RRX.  `carry` is the shifter's carry
// out (left unchanged by LSL #0).
template <unsigned Type>
std::uint32_t shiftByImmediate(std::uint32_t v, unsigned n, bool& carry) {
    if constexpr (Type == kLsl) {
        if (n == 0) return v;
        carry = (v >> (32 - n)) & 1;
        return v << n;
    } else if constexpr (Type == kLsr) {
        if (n == 0) {
            carry = v >> 31;
            return 0;
        }
        carry = (v >> (n - 1)) & 1;
        return v >> n;
    } else if constexpr (Type == kAsr) {
        if (n == 0) n = 32;
        if (n >= 32) {
            carry = v >> 31;
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 31);
        }
        carry = (v >> (n - 1)) & 1;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> n);
    } else {
        if (n == 0) {
            const bool in = carry;
            carry = v & 1;
            return (v >> 1) | (static_cast<std::uint32_t>(in) << 31);
        }
        carry = (v >> (n - 1)) & 1;
        return ror(v, n);
    }
}

// A shift by the bottom byte of a register: 0 leaves value and carry, and
// amounts of 32 and more shift everything out.
template <unsigned Type>
std::uint32_t shiftByRegister(std::uint32_t v, unsigned n, bool& carry) {
    if (n == 0) return v;
    if constexpr (Type == kLsl) {
        if (n < 32) {
            carry = (v >> (32 - n)) & 1;
            return v << n;
        }
        carry = n == 32 ? (v & 1) : false;
        return 0;
    } else if constexpr (Type == kLsr) {
        if (n < 32) {
            carry = (v >> (n - 1)) & 1;
            return v >> n;
        }
        carry = n == 32 ? (v >> 31) : false;
        return 0;
    } else if constexpr (Type == kAsr) {
        if (n < 32) {
            carry = (v >> (n - 1)) & 1;
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> n);
        }
        carry = v >> 31;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 31);
    } else {
        n &= 31;
        if (n == 0) {
            carry = v >> 31;
            return v;
        }
        carry = (v >> (n - 1)) & 1;
        return ror(v, n);
    }
}

// a + b + carryIn, with the adder's carry and overflow.  The sum wrapped
// past 2^32 exactly where it came out below a (at most a, with a carry in).
inline std::uint32_t add(std::uint32_t a, std::uint32_t b, bool carryIn, bool& carry, bool& overflow) {
    const std::uint32_t r = a + b + carryIn;
    carry = carryIn ? r <= a : r < a;
    overflow = ((~(a ^ b)) & (a ^ r)) >> 31;
    return r;
}

// a - b - !carryIn, carry meaning "no borrow".
inline std::uint32_t sub(std::uint32_t a, std::uint32_t b, bool carryIn, bool& carry, bool& overflow) {
    return add(a, ~b, carryIn, carry, overflow);
}

inline std::uint32_t nz(std::uint32_t result) { return (result & kCpsrN) | std::uint32_t{result == 0} << 30; }

inline std::uint32_t withNz(std::uint32_t cpsr, std::uint32_t result) {
    return (cpsr & ~(kCpsrN | kCpsrZ)) | nz(result);
}

inline std::uint32_t withNzc(std::uint32_t cpsr, std::uint32_t result, bool carry) {
    return (cpsr & ~(kCpsrN | kCpsrZ | kCpsrC)) | nz(result) | std::uint32_t{carry} << 29;
}

inline std::uint32_t withNzcv(std::uint32_t cpsr, std::uint32_t result, bool carry, bool overflow) {
    return (cpsr & ~(kCpsrN | kCpsrZ | kCpsrC | kCpsrV)) | nz(result) | std::uint32_t{carry} << 29 |
           std::uint32_t{overflow} << 28;
}

// The registers in a 16-bit transfer list (without a library call where the
// host build has no population count instruction).
inline unsigned bitCount(std::uint32_t list) {
    list = list - ((list >> 1) & 0x5555);
    list = (list & 0x3333) + ((list >> 2) & 0x3333);
    list = (list + (list >> 4)) & 0x0f0f;
    return (list + (list >> 8)) & 0x1f;
}

// The multiplier's early termination: 1 to 4 internal cycles by how many
// top bytes of the multiplier are all zeros (or all ones, when signed).
inline unsigned multiplyCycles(std::uint32_t multiplier, bool signedOnes) {
    for (unsigned m = 1; m < 4; ++m) {
        const std::uint32_t top = multiplier >> (8 * m);
        if (top == 0 || (signedOnes && top == (0xffffffffu >> (8 * m)))) return m;
    }
    return 4;
}

}  // namespace emu::alu
