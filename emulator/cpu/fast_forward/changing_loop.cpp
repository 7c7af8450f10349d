#include "changing_loop.h"

#include <optional>

namespace emu {

namespace {

using u32 = std::uint32_t;

constexpr u32 kPc = 15;

// The registers an instruction may write, as a mask of r0-r14, or nothing
// where its effect on the registers is not one this reading follows.
std::optional<u32> registersWritten(u32 w) {
    const u32 rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    const bool load = w & (1u << 20);
    const bool writeBack = !(w & (1u << 24)) || (w & (1u << 21));
    const auto only = [](std::initializer_list<u32> regs) -> std::optional<u32> {
        u32 mask = 0;
        for (u32 r : regs) {
            if (r == kPc) return std::nullopt;
            mask |= 1u << r;
        }
        return mask;
    };
    switch ((w >> 25) & 7) {
        case 0:
            if ((w & 0x0fc000f0) == 0x00000090) return only({rn});      // MUL, MLA: Rd in 19:16
            if ((w & 0x0f8000f0) == 0x00800090) return only({rn, rd});  // long multiplies
            if ((w & 0x0fb00ff0) == 0x01000090) return only({rd});      // SWP, SWPB
            if ((w & 0x0e000090) == 0x00000090) {                       // halfword and signed transfers
                if (load) return writeBack ? only({rd, rn}) : only({rd});
                return writeBack ? only({rn}) : only({});
            }
            if ((w & 0x0fbf0fff) == 0x010f0000) return only({rd});    // MRS
            if ((w & 0x0f900000) == 0x01000000) return std::nullopt;  // MSR, BX and the rest of that space
            [[fallthrough]];
        case 1: {
            if ((w & 0x0f900000) == 0x03000000) return std::nullopt;  // MSR with an immediate
            const u32 opcode = (w >> 21) & 15;
            if (opcode >= 8 && opcode <= 11) return rd == kPc ? std::nullopt : only({});  // TST, TEQ, CMP, CMN
            return only({rd});
        }
        case 2:
        case 3:
            if (((w >> 25) & 7) == 3 && (w & 0x10)) return std::nullopt;  // undefined
            if (load) return writeBack ? only({rd, rn}) : only({rd});
            return writeBack ? only({rn}) : only({});
        case 4: {
            if (w & (1u << 22)) return std::nullopt;  // the user bank, or CPSR from SPSR
            const u32 list = w & 0xffff;
            if (list == 0 || (load && (list & (1u << kPc)))) return std::nullopt;
            const std::optional<u32> base = (w & (1u << 21)) ? only({rn}) : only({});
            if (!base) return std::nullopt;
            return *base | (load ? list : 0);
        }
        case 5: return (w & (1u << 24)) ? std::nullopt : std::optional<u32>(0);  // B; BL calls
        default: return std::nullopt;                                            // coprocessor, SWI
    }
}

// The index a B at index `i` goes to (may lie outside the loop).
std::int64_t branchTarget(u32 w, std::size_t i) {
    return static_cast<std::int64_t>(i) + 2 + (static_cast<std::int32_t>(w << 8) >> 8);
}

bool isBranch(u32 w) { return ((w >> 25) & 7) == 5; }

// rX <- rX + imm or rX - imm, always, imm nonzero: the register, or -1.
int stepRegister(u32 w) {
    const u32 opcode = (w >> 21) & 15, rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    if (w >> 28 != 0xe || ((w >> 25) & 7) != 1 || (opcode != 2 && opcode != 4)) return -1;
    if (rn != rd || rd == kPc || (w & 0xff) == 0) return -1;
    return static_cast<int>(rd);
}

// Whether every iteration passes index `p` exactly once: no branch before
// it jumps past it or out of the loop, none after it (the last aside)
// jumps back to it or before it.
bool passedOnce(std::span<const u32> words, std::size_t p) {
    const std::size_t last = words.size() - 1;
    for (std::size_t q = 0; q < last; ++q) {
        if (!isBranch(words[q])) continue;
        const std::int64_t t = branchTarget(words[q], q);
        const auto at = static_cast<std::int64_t>(p);
        if (q < p && (t > at || t < 0)) return false;
        if (q > p && t <= at) return false;
    }
    return true;
}

}  // namespace

bool changesEveryIteration(std::span<const u32> words) {
    if (words.size() < 2) return false;
    u32 written[16] = {};  // how many instructions may write each register
    for (u32 w : words) {
        const std::optional<u32> mask = registersWritten(w);
        if (!mask) return false;
        for (u32 r = 0; r < 15; ++r)
            if (*mask & (1u << r)) ++written[r];
    }
    for (std::size_t p = 0; p + 1 < words.size(); ++p) {
        const int r = stepRegister(words[p]);
        if (r >= 0 && written[r] == 1 && passedOnce(words, p)) return true;
    }
    return false;
}

}  // namespace emu
