/*
 * Keeps what is written to two small register blocks and returns it on read, with no effect on the
 * rest of the machine. Switching on the cache or the write buffer is reported to the bus, as is an
 * access at an unknown offset. Reads take their value from peek, which reports nothing itself.
 */
#include "system_config.h"

namespace emu {

namespace {

enum CpuWrapperRegister : std::uint32_t {
    SYSCFG = 0x0,
    NCACHBE0 = 0x4,
    NCACHBE1 = 0x8,
};

// Covers both mode bits, so modes 1, 2 and 3 are all reported.
constexpr std::uint32_t kCacheMode = 3u << 1;
constexpr std::uint32_t kWriteBuffer = 1u << 3;

}  // namespace

void CpuWrapper::reset() {
    // Bits 3:1 start clear: cache and write buffer are off.
    syscfg_ = 0x1;
    noncacheable_[0] = noncacheable_[1] = 0;
}

std::uint32_t CpuWrapper::read(std::uint32_t offset, unsigned) {
    // The report does not replace the result: peek gives 0 for the same offset. An offset inside a
    // word, such as 0x5, counts as unknown.
    if (offset > NCACHBE1 || offset % 4) bus_.guestError(*this, "read at unknown offset " + hex32(offset));
    return peek(offset);
}

std::uint32_t CpuWrapper::peek(std::uint32_t offset) const {
    switch (offset) {
        case SYSCFG: return syscfg_;
        case NCACHBE0: return noncacheable_[0];
        case NCACHBE1: return noncacheable_[1];
        default: return 0;
    }
}

void CpuWrapper::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case SYSCFG:
            // Stored before the checks, so the bits read back even though they have no effect.
            // Writing 0xe stores 0xe and meets both conditions below.
            syscfg_ = value & 0xff;
            if (value & kCacheMode)
                bus_.unimplemented(*this,
                                   "cache enabled (SYSCFG 2:1): not modelled; the core would no longer see the RAM "
                                   "that DMA writes, which this firmware relies on");
            if (value & kWriteBuffer) bus_.unimplemented(*this, "write buffer (SYSCFG bit 3)");
            break;
        case NCACHBE0: noncacheable_[0] = value; break;
        case NCACHBE1: noncacheable_[1] = value; break;
        default: bus_.guestError(*this, "write at unknown offset " + hex32(offset)); break;
    }
}

std::uint32_t BusPriority::read(std::uint32_t offset, unsigned) {
    if (offset != 0) bus_.guestError(*this, "read at unknown offset " + hex32(offset));
    return peek(offset);
}

std::uint32_t BusPriority::peek(std::uint32_t offset) const { return offset == 0 ? sbuscon_ : 0; }

void BusPriority::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    if (offset == 0) {
        // All 32 bits are kept, without a mask.
        sbuscon_ = value;
        return;
    }
    bus_.guestError(*this, "write at unknown offset " + hex32(offset));
}

}  // namespace emu
