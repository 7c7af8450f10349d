// Watchdog timer of the S3C44B0X (0x01d30000); the chip's user's manual,
// chapter "Watchdog timer".
//
// WTCON: bits 15:8 prescaler, bit 5 timer enable, bits 4:3 division factor
// (00 1/16, 01 1/32, 10 1/64, 11 1/128), bit 2 interrupt enable, bit 0
// reset enable.  WTCNT counts down at MCLK / (prescaler + 1) / factor; when it
// reaches 0 the watchdog requests its interrupt (source 15) if enabled,
// resets the board if enabled, and reloads WTCNT from WTDAT.  As on the chip
// it runs from reset: WTCON 0x8021, WTDAT and WTCNT 0x8000, which is about
// 1.3 s at the reset MCLK of 51.2 MHz.
//
// Reading chosen: the count reloads on the tick that takes it to 0 (the
// period is WTDAT ticks), and a write of WTCNT or WTCON starts a new tick.
#pragma once

#include <cstdint>
#include <functional>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"

namespace emu {

class Watchdog : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01d30000;
    static constexpr std::uint32_t kSize = 0x0c;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        WTCON = 0x0,
        WTDAT = 0x4,
        WTCNT = 0x8,
    };

    // `resetBoard` is called when the count runs out with the reset enabled.
    Watchdog(Bus& bus, Timing& timing, InterruptLine line, std::function<void()> resetBoard);
    void reset() override;

    const char* name() const override { return "watchdog"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    bool enabled() const { return enabled_; }
    // Whether its time-out will reset the board.
    bool resets() const { return enabled_ && resetEnabled_; }
    std::uint32_t count() const;

private:
    std::uint64_t tickCycles() const { return (prescaler_ + 1ull) * (16ull << divisionCode_); }
    // Holds the running count and starts a new tick from now.
    void restart(std::uint32_t count);
    // The MCLK cycle at which the count from anchor_ reaches 0.
    std::uint64_t expiryCycle() const;
    void expire();

    Bus& bus_;
    Timing& timing_;
    InterruptLine line_;
    std::function<void()> resetBoard_;
    Event event_;
    std::uint32_t prescaler_ = 0;
    std::uint32_t divisionCode_ = 0;
    bool enabled_ = false;
    bool interrupt_ = false;
    bool resetEnabled_ = false;
    std::uint32_t reload_ = 0;  // WTDAT
    std::uint32_t count_ = 0;   // WTCNT at anchor_
    std::uint64_t anchor_ = 0;  // MCLK cycle of the last tick boundary
};

}  // namespace emu
