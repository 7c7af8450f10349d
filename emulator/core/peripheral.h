// Base of every memory-mapped device model.
//
// A model sees offsets from its own base address and the access width in
// bytes (1, 2 or 4).  Registers are kept decoded inside the model and packed
// into bits only here, at register I/O.
#pragma once

#include <cstdint>

#include "time.h"

namespace emu {

class Peripheral {
public:
    virtual ~Peripheral() = default;

    virtual const char* name() const = 0;
    // Back to the state the chip's reset gives (power-on, for a board device).
    virtual void reset() = 0;
    virtual std::uint32_t read(std::uint32_t offset, unsigned size) = 0;
    virtual void write(std::uint32_t offset, std::uint32_t value, unsigned size) = 0;
    // The word a read at `offset` would return now, without the read's side
    // effects (a FIFO popped, a conversion started, a flag cleared, a log
    // entry): for debuggers and the harness.  0 where nothing is.
    virtual std::uint32_t peek(std::uint32_t offset) const = 0;

    // Until when a word read at `offset` keeps some of the bits of `mask`
    // set, if nothing but reads of it happen: every read before the moment
    // returned, and before the next event that stops the core, has one of
    // them set.  The core then skips the iterations of a loop that polls it
    // that end before then (cpu/fast_forward/poll_loop.h).  0, no promise, by default.
    virtual VirtualTime pollHoldsUntil(std::uint32_t offset, std::uint32_t mask) {
        (void)offset;
        (void)mask;
        return 0;
    }

    // Whether a read of `size` bytes at `offset` has no side effect and
    // returns the same word for as long as nothing but reads reach the model
    // and no event runs (its state changes only by writes, events and the
    // host).  The core then takes a loop that polls it and changes nothing
    // else as waiting, until the next event (cpu/board_cpu.h).  No, by default.
    virtual bool readIsStable(std::uint32_t offset, unsigned size) const {
        (void)offset;
        (void)size;
        return false;
    }
};

}  // namespace emu
