#include "memory_poll_loop.h"

namespace emu {

namespace {

constexpr std::uint32_t kAlways = 0xe;
constexpr std::uint32_t kPc = 1u << 15;

// The flags as a 4-bit set.
constexpr unsigned kN = 8, kZ = 4, kC = 2, kV = 1;

// What one instruction reads and writes: registers as bit sets, flags as
// NZCV sets.
struct Effect {
    std::uint32_t reads = 0, writes = 0;
    unsigned flagReads = 0, flagWrites = 0;
    std::optional<MemoryPollLoop::Load> load;
};

// The flags condition `cond` reads; NV (never) has no reading: none qualify.
std::optional<unsigned> conditionReads(std::uint32_t cond) {
    constexpr unsigned reads[16] = {kZ,      kZ,      kC,      kC,      kN,           kN,           kV, kV,
                                    kC | kZ, kC | kZ, kN | kV, kN | kV, kZ | kN | kV, kZ | kN | kV, 0,  0};
    if (cond == 0xf) return std::nullopt;
    return reads[cond];
}

std::int32_t signedOffset(std::uint32_t w, std::uint32_t magnitude) {
    return (w >> 23) & 1 ? static_cast<std::int32_t>(magnitude) : -static_cast<std::int32_t>(magnitude);
}

// A load in offset form without writeback: from a base register, or from
// an address relative to PC.
std::optional<Effect> load(std::uint32_t at, std::uint32_t w, std::int32_t offset) {
    const int rn = (w >> 16) & 0xf, rd = (w >> 12) & 0xf;
    if (rd == 15) return std::nullopt;
    Effect e;
    e.writes = 1u << rd;
    if (rn == 15) {
        e.load = MemoryPollLoop::Load{15, static_cast<std::int32_t>(at + 8 + static_cast<std::uint32_t>(offset))};
    } else {
        e.reads = 1u << rn;
        e.load = MemoryPollLoop::Load{rn, offset};
    }
    return e;
}

std::optional<Effect> dataProcessing(std::uint32_t w) {
    const std::uint32_t opcode = (w >> 21) & 0xf;
    const bool s = (w >> 20) & 1, immediate = (w >> 25) & 1;
    if (opcode >= 8 && opcode <= 11 && !s) return std::nullopt;  // status transfers and BX
    const int rn = (w >> 16) & 0xf, rd = (w >> 12) & 0xf;
    Effect e;
    if (opcode != 13 && opcode != 15) e.reads |= 1u << rn;
    if (opcode < 8 || opcode > 11) e.writes |= 1u << rd;
    bool shifterCarry;
    if (immediate) {
        shifterCarry = ((w >> 8) & 0xf) != 0;
    } else {
        const std::uint32_t type = (w >> 5) & 3, amount = (w >> 7) & 31;
        e.reads |= 1u << (w & 0xf);
        if ((w >> 4) & 1) {
            // A shift by a register leaves the carry when the amount is 0.
            e.reads |= 1u << ((w >> 8) & 0xf);
            shifterCarry = false;
            if (s) return std::nullopt;
        } else {
            shifterCarry = type != 0 || amount != 0;
            if (type == 3 && amount == 0) e.flagReads |= kC;  // RRX
        }
    }
    if ((e.reads | e.writes) & kPc) return std::nullopt;
    const bool arithmetic = (opcode >= 2 && opcode <= 7) || opcode == 10 || opcode == 11;
    if (opcode >= 5 && opcode <= 7) e.flagReads |= kC;  // ADC, SBC, RSC
    if (s) e.flagWrites = arithmetic ? kN | kZ | kC | kV : kN | kZ | (shifterCarry ? kC : 0);
    return e;
}

// What an instruction other than the last does, if the loop may hold it.
std::optional<Effect> effect(std::uint32_t at, std::uint32_t w) {
    const std::uint32_t cond = w >> 28;
    if ((w & 0x0e000000) == 0x0a000000) {
        // A conditional branch (not BL): taken, it leaves the iteration.
        if (cond == kAlways || ((w >> 24) & 1)) return std::nullopt;
        const auto reads = conditionReads(cond);
        if (!reads) return std::nullopt;
        Effect e;
        e.flagReads = *reads;
        return e;
    }
    if (cond != kAlways) return std::nullopt;
    if ((w & 0x0f300000) == 0x05100000) return load(at, w, signedOffset(w, w & 0xfff));  // LDR(B) #imm
    if ((w & 0x0c000000) != 0) return std::nullopt;
    if ((w & 0x02000090) == 0x00000090) {
        // LDRH, LDRSB, LDRSH [rn, #imm8]; multiplies, swaps and stores do not qualify.
        if ((w & 0x01700000) != 0x01500000 || ((w >> 5) & 3) == 0) return std::nullopt;
        return load(at, w, signedOffset(w, ((w >> 4) & 0xf0) | (w & 0xf)));
    }
    return dataProcessing(w);
}

}  // namespace

std::optional<MemoryPollLoop> recogniseMemoryPollLoop(std::uint32_t address, std::span<const std::uint32_t> words) {
    if (words.empty()) return std::nullopt;
    // The last instruction: a branch back to the block's start.
    const std::uint32_t branch = words.back();
    const auto branchAt = address + 4 * static_cast<std::uint32_t>(words.size() - 1);
    if ((branch & 0x0f000000) != 0x0a000000) return std::nullopt;
    const auto offset24 = static_cast<std::int32_t>(branch << 8) >> 8;
    if (branchAt + 8 + static_cast<std::uint32_t>(offset24 * 4) != address) return std::nullopt;
    const auto branchReads = conditionReads(branch >> 28);
    if (!branchReads) return std::nullopt;

    std::vector<Effect> effects;
    std::uint32_t written = 0;
    unsigned flagsWritten = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        auto e = effect(address + 4 * static_cast<std::uint32_t>(i), words[i]);
        if (!e) return std::nullopt;
        written |= e->writes;
        flagsWritten |= e->flagWrites;
        effects.push_back(*e);
    }
    Effect last;
    last.flagReads = *branchReads;
    effects.push_back(last);

    // Nothing carried from one iteration to the next: what the block reads
    // it never writes, or wrote before in the iteration.
    MemoryPollLoop loop;
    std::uint32_t writtenSoFar = 0;
    unsigned flagsSoFar = 0;
    for (const Effect& e : effects) {
        if (e.reads & written & ~writtenSoFar) return std::nullopt;
        if (e.flagReads & flagsWritten & ~flagsSoFar) return std::nullopt;
        if (e.load) {
            if (e.load->base != 15 && (written & (1u << e.load->base))) return std::nullopt;
            loop.loads.push_back(*e.load);
        }
        writtenSoFar |= e.writes;
        flagsSoFar |= e.flagWrites;
    }
    return loop;
}

}  // namespace emu
