// Base of every memory-mapped device model.
//
// A model sees offsets from its own base address and the access width in
// bytes (1, 2 or 4).  Registers are kept decoded inside the model and packed
// into bits only here, at register I/O.
#pragma once

#include <cstdint>

namespace emu {

class Peripheral {
public:
    virtual ~Peripheral() = default;

    virtual const char* name() const = 0;
    virtual std::uint32_t read(std::uint32_t offset, unsigned size) = 0;
    virtual void write(std::uint32_t offset, std::uint32_t value, unsigned size) = 0;

    // Whether a word read at `offset` has some of the bits of `mask` set
    // now and will go on reading so until the model's next scheduled event,
    // whatever the time in between: the core then skips the iterations of a
    // loop that polls it (cpu/poll_loop.h).  No by default.
    virtual bool pollHolds(std::uint32_t offset, std::uint32_t mask) {
        (void)offset;
        (void)mask;
        return false;
    }
};

}  // namespace emu
