// What the interrupt controller tells the core: whether IRQ and FIQ are
// requested, and where an IRQ entry goes.
#pragma once

#include <cstdint>

namespace emu {

class InterruptLines {
public:
    virtual ~InterruptLines() = default;
    virtual bool irqRequested() const = 0;
    virtual bool fiqRequested() const = 0;
    // Where the core goes on IRQ entry: 0x18, or the source's own vector in
    // vectored mode.
    virtual std::uint32_t irqVector() const = 0;
};

}  // namespace emu
