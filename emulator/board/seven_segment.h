// The S3CEV40's seven-segment digit: an 8-bit latch at 0x02140000.
//
// A segment lights when its bit is 0.  Bits, from the board's wiring:
// 7 top, 6 upper right, 5 lower right, 4 decimal point, 3 bottom,
// 2 lower left, 1 middle, 0 upper left.  The model keeps the latch, the
// last kHistoryKept changes with their times, in a ring that never
// allocates once full (a firmware that writes the digit in a loop leaves
// the memory flat, also under a sanitizer's allocator) and their count, and
// decodes the
// lit segments into the hexadecimal digit they draw (0-9, A, b, C, d, E, F)
// when they draw one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"

namespace emu {

class SevenSegment : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x02140000;
    static constexpr std::uint32_t kSize = 0x1000;

    struct Change {
        VirtualTime time;
        std::uint8_t latch;
    };
    static constexpr std::size_t kHistoryKept = 4096;

    SevenSegment(Bus& bus, Timing& timing) : bus_(bus), timing_(timing) {}

    const char* name() const override { return "seven-segment latch"; }
    // Power-on: every segment dark, no history.  The chip's reset does not
    // reach the latch, which keeps its digit across a watchdog reset.
    void reset() override {
        latch_ = 0xff;
        ring_.clear();
        next_ = 0;
        changes_ = 0;
    }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    // The latch is write-only: a read sees the undriven data bus.
    std::uint32_t peek(std::uint32_t) const override { return 0xff; }

    std::uint8_t latch() const { return latch_; }
    bool blank() const { return (latch_ | 0x10) == 0xff; }
    bool decimalPoint() const { return !(latch_ & 0x10); }
    // The hexadecimal digit the lit segments draw, if they draw one.
    std::optional<int> digit() const;
    // The digit as a character ('0'-'9', 'A', 'b', 'C', 'd', 'E', 'F'),
    // ' ' when blank, '?' for any other pattern.
    char character() const;
    // The last writes of the latch, oldest first, and the count of them all.
    std::vector<Change> history() const;
    std::uint64_t changes() const { return changes_; }

    // Latch patterns of the sixteen digits (segments active low).
    static std::uint8_t patternOf(int digit);

private:
    Bus& bus_;
    Timing& timing_;
    std::uint8_t latch_ = 0xff;  // the latch powers up with every segment dark
    std::vector<Change> ring_;   // up to kHistoryKept; once full, next_ is the oldest
    std::size_t next_ = 0;
    std::uint64_t changes_ = 0;
};

}  // namespace emu
