/*
 * Stores guest writes to the register set, masked to the bits each register keeps, and hands the
 * whole set to the listener after a reset and after each accepted write. Reads are checked for
 * size and alignment, then answered by peek, which has no side effects.
 */
#include "memory_controller.h"

namespace emu {

void MemoryController::reset() {
    registers_ = {
        kBank0Width, {0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0x0700, 0x18008, 0x18008}, 0x00ac0000, 0x0, {0x20, 0x20}};
    if (listener_) listener_(registers_);
}

std::uint32_t MemoryController::peek(std::uint32_t offset) const {
    if (offset == BWSCON) return registers_.bwscon;
    // Offset 0x1c gives (0x1c - 0x04) / 4 = 6, the entry of bank 6.
    if (offset >= BANKCON0 && offset < REFRESH) return registers_.bankcon[(offset - BANKCON0) / 4];
    if (offset == REFRESH) return registers_.refresh;
    if (offset == BANKSIZE) return registers_.banksize;
    // What is left counts as a mode register, so the offset must be below kSize: 0x2c gives index
    // 0, 0x30 index 1.
    return registers_.mrsr[(offset - MRSRB6) / 4];
}

std::uint32_t MemoryController::read(std::uint32_t offset, unsigned size) {
    if (size != 4 || offset % 4 != 0) {
        bus_.guestError(*this, "access narrower than a word or unaligned");
        return 0;
    }
    return peek(offset);
}

void MemoryController::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (size != 4 || offset % 4 != 0) return bus_.guestError(*this, "access narrower than a word or unaligned");
    // Writing 0 reads back as 2.
    if (offset == BWSCON)
        registers_.bwscon = (value & ~kBank0WidthMask) | kBank0Width;
    else if (offset >= BANKCON0 && offset < REFRESH)
        registers_.bankcon[(offset - BANKCON0) / 4] = value & 0x1ffff;
    else if (offset == REFRESH)
        registers_.refresh = value & 0xfc07ff;
    else if (offset == BANKSIZE)
        registers_.banksize = value & 0xb7;
    else
        registers_.mrsr[(offset - MRSRB6) / 4] = value & 0xfff;
    if (listener_) listener_(registers_);
}

}  // namespace emu
