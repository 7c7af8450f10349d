#include "memory_poll_loop.h"

#include "cpu/arm_instruction.h"

namespace emu {

namespace {

using arm::kAlways;
constexpr std::uint32_t kPcBit = 1u << arm::kPc;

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
    if (cond == arm::kNever) return std::nullopt;
    return reads[cond];
}

// A load in offset form without writeback: from a base register, or from
// an address relative to PC.
std::optional<Effect> load(std::uint32_t at, arm::Instruction w, std::int32_t offset) {
    const int rn = static_cast<int>(w.rn()), rd = static_cast<int>(w.rd());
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

std::optional<Effect> dataProcessing(arm::DataProcessing w) {
    const arm::Opcode opcode = w.opcode();
    const bool s = w.setsFlags();
    if (arm::isTest(opcode) && !s) return std::nullopt;  // status transfers and BX
    Effect e;
    if (arm::readsRn(opcode)) e.reads |= 1u << w.rn();
    if (!arm::isTest(opcode)) e.writes |= 1u << w.rd();
    bool shifterCarry;
    if (w.immediate()) {
        shifterCarry = w.immediateRotates();
    } else {
        e.reads |= 1u << w.rm();
        if (w.shiftByRegister()) {
            // A shift by a register leaves the carry when the amount is 0.
            e.reads |= 1u << w.rs();
            shifterCarry = false;
            if (s) return std::nullopt;
        } else {
            shifterCarry = w.shiftType() != alu::kLsl || w.shiftAmount() != 0;
            if (w.shiftType() == alu::kRor && w.shiftAmount() == 0) e.flagReads |= kC;  // RRX
        }
    }
    if ((e.reads | e.writes) & kPcBit) return std::nullopt;
    if (arm::usesCarry(opcode)) e.flagReads |= kC;
    if (s) e.flagWrites = arm::isLogical(opcode) ? kN | kZ | (shifterCarry ? kC : 0) : kN | kZ | kC | kV;
    return e;
}

// What an instruction other than the last does, if the loop may hold it.
std::optional<Effect> effect(std::uint32_t at, std::uint32_t w) {
    const std::uint32_t cond = arm::Instruction{w}.condition();
    if (arm::isBranch(w)) {
        // A conditional branch (not BL): taken, it leaves the iteration.
        if (cond == kAlways || arm::Branch{w}.link()) return std::nullopt;
        const auto reads = conditionReads(cond);
        if (!reads) return std::nullopt;
        Effect e;
        e.flagReads = *reads;
        return e;
    }
    if (cond != kAlways) return std::nullopt;
    if ((w & 0x0f300000) == 0x05100000) return load(at, {w}, arm::SingleTransfer{w}.signedOffset12());  // LDR(B) #imm
    if ((w & 0x0c000000) != 0) return std::nullopt;
    if ((w & 0x02000090) == 0x00000090) {
        // LDRH, LDRSB, LDRSH [rn, #imm8]; multiplies, swaps and stores do not qualify.
        if ((w & 0x01700000) != 0x01500000 || arm::HalfwordTransfer{w}.sh() == 0) return std::nullopt;
        const arm::HalfwordTransfer transfer{w};
        return load(at, transfer, transfer.signedOffset(transfer.offset8()));
    }
    return dataProcessing({w});
}

}  // namespace

std::optional<MemoryPollLoop> recogniseMemoryPollLoop(std::uint32_t address, std::span<const std::uint32_t> words) {
    if (words.empty()) return std::nullopt;
    // The last instruction: a branch back to the block's start.
    const arm::Branch branch{words.back()};
    const auto branchAt = address + 4 * static_cast<std::uint32_t>(words.size() - 1);
    if (!arm::isBranch(branch.word) || branch.link()) return std::nullopt;
    if (branch.target(branchAt) != address) return std::nullopt;
    const auto branchReads = conditionReads(branch.condition());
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
