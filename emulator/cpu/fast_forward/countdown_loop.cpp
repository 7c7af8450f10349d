#include "countdown_loop.h"

#include <array>

#include "cpu/arm_instruction.h"

namespace emu {

namespace {

// What a register holds inside the block: its value at entry (not usable),
// or the counter's entry value minus `minus`.
struct Value {
    bool counter = false;
    std::uint32_t minus = 0;
};

}  // namespace

std::optional<CountdownLoop> recogniseCountdownLoop(std::uint32_t address, std::span<const std::uint32_t> words) {
    if (words.size() < 3) return std::nullopt;
    // The last instruction: bne back to the block's start.
    const arm::Branch branch{words.back()};
    const auto branchAt = address + 4 * static_cast<std::uint32_t>(words.size() - 1);
    if (branch.condition() != arm::kNotEqual || !arm::isBranch(branch.word) || branch.link()) return std::nullopt;
    if (branch.target(branchAt) != address) return std::nullopt;

    std::array<Value, 16> regs{};
    std::optional<int> base;
    std::int32_t slotOffset = 0;
    Value slot{true, 0};
    std::optional<Value> flags;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::uint32_t w = words[i];
        const arm::SingleTransfer transfer{w};
        if (transfer.condition() != arm::kAlways) return std::nullopt;
        const int rn = static_cast<int>(transfer.rn()), rd = static_cast<int>(transfer.rd());
        if ((w & 0x0f600000) == 0x05000000) {
            // ldr/str rd, [rn, #±imm12], word, offset addressing, no writeback.
            const bool load = transfer.load();
            const std::int32_t off = transfer.signedOffset12();
            if (!base) {
                if (regs[rn].counter || rn == 15) return std::nullopt;
                base = rn;
                slotOffset = off;
            }
            if (rn != *base || off != slotOffset || rd == *base || rd == 15) return std::nullopt;
            if (load) {
                regs[rd] = slot;
            } else {
                if (!regs[rd].counter) return std::nullopt;
                slot = regs[rd];
            }
        } else if ((w & 0x0fe00000) == 0x02400000) {
            // sub(s) rd, rn, #imm (rotated immediate)
            const arm::DataProcessing sub{w};
            if (!regs[rn].counter || rd == 15 || (base && rd == *base)) return std::nullopt;
            regs[rd] = Value{true, regs[rn].minus + sub.rotatedImmediate()};
            if (sub.setsFlags()) flags = regs[rd];
        } else if ((w & 0x0ff0f000) == 0x03500000 && (w & 0xfff) == 0) {
            // cmp rn, #0
            if (!regs[rn].counter) return std::nullopt;
            flags = regs[rn];
        } else {
            return std::nullopt;
        }
    }
    // One decrement per iteration, stored, and the loop goes on while the
    // stored value is not zero.
    if (!base || slot.minus != 1 || !flags || flags->minus != 1) return std::nullopt;
    return CountdownLoop{*base, slotOffset, static_cast<unsigned>(words.size())};
}

}  // namespace emu
