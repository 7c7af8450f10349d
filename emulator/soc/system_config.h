// Two configuration blocks of the S3C44B0X: the CPU wrapper
// (0x01c00000: SYSCFG, NCACHBE0, NCACHBE1) and the system bus priorities
// (0x01c40000: SBUSCON).  Their registers are stored and read back.
//
// Not modelled: the cache and the write buffer (SYSCFG bits 2:1 and 3),
// logged when switched on, since code runs at the uncached speed of Timing.
// The cache would change more than speed: the core would go on reading the
// cached copy of RAM that a DMA channel has since written (the screen copies
// and effects of this firmware rely on seeing them), so enabling it fails a
// strict run;
// and the 8 KB of on-chip memory as SRAM at 0x10000000, which is not mapped
// (an access is a data abort, logged by the core).
// Bus arbitration has no effect: the DMA models and the core never wait
// for one another.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/peripheral.h"

namespace emu {

class CpuWrapper : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01c00000;
    static constexpr std::uint32_t kSize = 0x0c;

    explicit CpuWrapper(Bus& bus) : bus_(bus) { reset(); }
    void reset() override;

    const char* name() const override { return "CPU wrapper"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

private:
    Bus& bus_;
    std::uint32_t syscfg_ = 0;
    std::uint32_t noncacheable_[2] = {};
};

class BusPriority : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01c40000;
    static constexpr std::uint32_t kSize = 0x04;

    explicit BusPriority(Bus& bus) : bus_(bus) { reset(); }
    void reset() override { sbuscon_ = 0x80001b1b; }

    const char* name() const override { return "bus priority"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

private:
    Bus& bus_;
    std::uint32_t sbuscon_ = 0;
};

}  // namespace emu
