#include "changing_loop.h"

#include <initializer_list>
#include <optional>

#include "cpu/arm_instruction.h"

namespace emu {

namespace {

using u32 = std::uint32_t;

// The forms of group 000 besides data processing, by their fixed bits.
bool isMultiply(u32 w) { return (w & 0x0fc000f0) == 0x00000090; }          // MUL, MLA
bool isLongMultiply(u32 w) { return (w & 0x0f8000f0) == 0x00800090; }      // UMULL ... SMLAL
bool isSwap(u32 w) { return (w & 0x0fb00ff0) == 0x01000090; }              // SWP, SWPB
bool isHalfwordTransfer(u32 w) { return (w & 0x0e000090) == 0x00000090; }  // with bits 6:5 not 0
bool isStatusRead(u32 w) { return (w & 0x0fbf0fff) == 0x010f0000; }        // MRS
// TST, TEQ, CMP and CMN without S: MSR, BX and the rest of that space.
bool isOtherWithoutS(u32 w) { return (w & 0x01900000) == 0x01000000; }

// A mask of registers r0-r14, or nothing where one of them is PC.
std::optional<u32> maskOf(std::initializer_list<unsigned> regs) {
    u32 mask = 0;
    for (unsigned r : regs) {
        if (r == arm::kPc) return std::nullopt;
        mask |= 1u << r;
    }
    return mask;
}

// A load or store: its destination if it loads, its base if it writes it
// back (post-indexed, or W).
std::optional<u32> transferWrites(arm::Transfer t) {
    const bool writeBack = !t.preIndexed() || t.writeBack();
    if (t.load()) return writeBack ? maskOf({t.rd(), t.rn()}) : maskOf({t.rd()});
    return writeBack ? maskOf({t.rn()}) : maskOf({});
}

// Group 000's multiplies, swaps, halfword transfers and MRS, or its data
// processing.
std::optional<u32> dataProcessingWrites(u32 w) {
    const arm::Instruction i{w};
    if (isMultiply(w)) return maskOf({arm::Multiply{w}.destination()});
    if (isLongMultiply(w)) return maskOf({arm::Multiply{w}.destinationHigh(), arm::Multiply{w}.destinationLow()});
    if (isSwap(w) || isStatusRead(w)) return maskOf({i.rd()});
    if (isHalfwordTransfer(w)) return transferWrites(arm::Transfer{w});
    if (isOtherWithoutS(w)) return std::nullopt;  // MSR, BX, undefined
    const arm::DataProcessing d{w};
    if (arm::isTest(d.opcode())) return d.rd() == arm::kPc ? std::nullopt : maskOf({});
    return maskOf({d.rd()});
}

std::optional<u32> blockTransferWrites(arm::BlockTransfer b) {
    if (b.userBank() || b.list() == 0 || (b.load() && (b.list() & (1u << arm::kPc)))) return std::nullopt;
    const std::optional<u32> base = b.writeBack() ? maskOf({b.rn()}) : maskOf({});
    if (!base) return std::nullopt;
    return *base | (b.load() ? b.list() : 0);
}

// The registers an instruction may write, as a mask of r0-r14, or nothing
// where its effect on the registers is not one this reading follows.
std::optional<u32> registersWritten(u32 w) {
    const arm::Instruction i{w};
    switch (i.group()) {
        case arm::kDataProcessingRegister:
        case arm::kDataProcessingImmediate: return dataProcessingWrites(w);
        case arm::kTransferImmediate: return transferWrites(arm::Transfer{w});
        case arm::kTransferRegister:
            if (i.bit(4)) return std::nullopt;  // undefined
            return transferWrites(arm::Transfer{w});
        case arm::kBlockTransfer: return blockTransferWrites(arm::BlockTransfer{w});
        case arm::kBranch: return arm::Branch{w}.link() ? std::nullopt : std::optional<u32>(0);  // BL calls
        default: return std::nullopt;                                                            // coprocessor, SWI
    }
}

// The index a B at index `i` goes to (may lie outside the loop).
std::int64_t branchTarget(u32 w, std::size_t i) {
    return static_cast<std::int64_t>(i) + 2 + arm::Branch{w}.offset() / 4;
}

// rX <- rX + imm or rX - imm, always, imm nonzero: the register, or -1.
int stepRegister(u32 w) {
    const arm::DataProcessing d{w};
    if (d.condition() != arm::kAlways || d.group() != arm::kDataProcessingImmediate) return -1;
    if (d.opcode() != arm::Opcode::Add && d.opcode() != arm::Opcode::Sub) return -1;
    if (d.rn() != d.rd() || d.rd() == arm::kPc || d.rotatedImmediate() == 0) return -1;
    return static_cast<int>(d.rd());
}

// A load or store that always writes back its base moved by a nonzero
// immediate (post-indexed, or pre-indexed with W), the base neither PC nor
// loaded: the base, or -1.
int writtenBackBase(u32 w) {
    const arm::Instruction i{w};
    if (i.condition() != arm::kAlways) return -1;
    if (i.group() == arm::kTransferImmediate) {
        const arm::SingleTransfer t{w};
        if ((t.preIndexed() && !t.writeBack()) || t.offset12() == 0) return -1;
        if (t.rn() == arm::kPc || (t.load() && t.rd() == t.rn())) return -1;
        return static_cast<int>(t.rn());
    }
    if (i.group() == arm::kBlockTransfer) {
        const arm::BlockTransfer b{w};
        if (!b.writeBack() || b.list() == 0 || b.rn() == arm::kPc || (b.list() >> b.rn() & 1)) return -1;
        return static_cast<int>(b.rn());
    }
    return -1;
}

// Whether every iteration passes index `p` exactly once: no branch before
// it jumps past it within the loop or back out of it, none after it (the
// last aside) jumps back to it or before it.  A branch forward out of the
// loop ends the loop's run there, without an iteration.
bool passedOnce(std::span<const u32> words, std::size_t p) {
    const std::size_t last = words.size() - 1;
    const auto at = static_cast<std::int64_t>(p);
    for (std::size_t q = 0; q < last; ++q) {
        if (!arm::isBranch(words[q])) continue;
        const std::int64_t t = branchTarget(words[q], q);
        if (q < p && ((t > at && t <= static_cast<std::int64_t>(last)) || t < 0)) return false;
        if (q > p && t <= at) return false;
    }
    return true;
}

// Whether one instruction of the loop always moves a register (`step`
// gives it, or -1) that no other instruction of the loop writes, at a place
// every iteration passes once.
bool movesEveryIteration(std::span<const u32> words, int (*step)(u32)) {
    if (words.size() < 2) return false;
    unsigned written[16] = {};  // how many instructions may write each register
    for (u32 w : words) {
        const std::optional<u32> mask = registersWritten(w);
        if (!mask) return false;
        for (unsigned r = 0; r < 15; ++r)
            if (*mask & (1u << r)) ++written[r];
    }
    for (std::size_t p = 0; p + 1 < words.size(); ++p) {
        const int r = step(words[p]);
        if (r >= 0 && written[r] == 1 && passedOnce(words, p)) return true;
    }
    return false;
}

}  // namespace

bool changesEveryIteration(std::span<const u32> words) { return movesEveryIteration(words, stepRegister); }

bool stepsABaseEveryIteration(std::span<const u32> words) { return movesEveryIteration(words, writtenBackBase); }

}  // namespace emu
