#include "poll_loop.h"

#include "cpu/arm_instruction.h"

namespace emu {

std::optional<PollLoop> recognisePollLoop(std::uint32_t address, std::span<const std::uint32_t> words) {
    if (words.size() != 3) return std::nullopt;
    const arm::SingleTransfer load{words[0]};
    const arm::DataProcessing test{words[1]};
    const arm::Branch branch{words[2]};

    // bne back to the block's start.
    if (branch.condition() != arm::kNotEqual || !arm::isBranch(branch.word) || branch.link()) return std::nullopt;
    if (branch.target(address + 8) != address) return std::nullopt;

    // ldr rT, [rB, #±imm12]: word, offset addressing, no writeback.
    if (load.condition() != arm::kAlways || (load.word & 0x0f700000) != 0x05100000) return std::nullopt;
    const int rb = static_cast<int>(load.rn()), rt = static_cast<int>(load.rd());
    if (rb == 15 || rt == 15 || rt == rb) return std::nullopt;
    const std::int32_t off = load.signedOffset12();

    // tst rT, #imm or tst rT, rM (no shift).
    if (test.condition() != arm::kAlways || test.rn() != static_cast<unsigned>(rt)) return std::nullopt;
    if ((test.word & 0x0ff0f000) == 0x03100000) return PollLoop{rb, off, std::nullopt, test.rotatedImmediate()};
    if ((test.word & 0x0ff0fff0) == 0x01100000) {
        const int rm = static_cast<int>(test.rm());
        if (rm == 15 || rm == rt) return std::nullopt;
        return PollLoop{rb, off, rm, 0};
    }
    return std::nullopt;
}

}  // namespace emu
