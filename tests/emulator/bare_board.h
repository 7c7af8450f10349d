// A board without a program, for register-level tests of the chip's blocks:
// registers are read and written through the bus, and time passes with the
// core idle, so that it moves from event to event and lands exactly where
// the test asks.
#pragma once

#include <cstdint>

#include "board/s3cev40.h"

namespace emu {

class BareBoard {
public:
    // The watchdog runs from reset; it is switched off unless a test wants it.
    explicit BareBoard(bool watchdog = false) {
        board.log().setSink(nullptr);
        board.reset();
        if (!watchdog) write(Watchdog::kBase + Watchdog::WTCON, 0);
    }

    std::uint32_t read(std::uint32_t address, unsigned size = 4) { return board.bus().read(address, size); }
    void write(std::uint32_t address, std::uint32_t value, unsigned size = 4) {
        board.bus().write(address, value, size);
    }
    // Lets `duration` of board time pass (less if an interrupt request wakes
    // the core, which then spins in the boot ROM with interrupts disabled).
    void pass(VirtualTime duration) {
        board.setIdle(true);
        board.runFor(duration);
        board.setIdle(false);
    }
    VirtualTime now() { return board.timing().now(); }
    std::uint64_t cycles() { return board.timing().cycles(); }

    S3cev40 board;
};

}  // namespace emu
