// Clock and power management of the S3C44B0X (0x01d80000); the chip's user's
// manual, chapter "Clock & power management".
//
// MCLK, the clock of the core and of every block, comes from the PLL:
// MCLK = (MDIV + 8) x Fin / ((PDIV + 2) x 2^SDIV), with PLLCON = MDIV << 12 |
// PDIV << 4 | SDIV and Fin the board's 8 MHz crystal (reset 0x38080: 51.2
// MHz).  In slow mode (CLKSLOW bit 4) MCLK is Fin / (2 x SLOW_VAL), or Fin
// when SLOW_VAL (bits 3:0) is 0; bit 5 switches the PLL off, which the chip
// allows only in slow mode (leaving slow mode with the PLL off is logged and
// runs at Fin).  The model hands every new MCLK to Timing, which re-times
// the events of the blocks that count it.
//
// A write of PLLCON outside slow mode holds MCLK for the lock time, LOCKTIME
// (bits 11:0, reset 0xfff) periods of Fin: the core and the blocks stop for
// that long, then run at the new MCLK.  A PLL restarted in slow mode locks
// in the background and the model switches at once when slow mode ends.
//
// CLKCON (reset 0x7ff8): bit 2 IDLE stops the core until an interrupt
// request; the bit is not cleared by the wake-up (as on the chip), so it
// reads back 1.  IDLE entered while no interrupt can be requested (every
// source masked, the global mask set or INTCON's lines off) and no watchdog
// reset is armed is a guest error: the board would hang there for ever.
// The core stops at the end of the block of instructions that
// wrote the bit (BoardCpu ends a slice there), a few instructions late.  Bits
// 14:3 switch the blocks' clocks (BlockClock): the board shuts a block's
// registers while its clock is off (an access is a guest error).
// Simplification: what a block was doing when its clock went off (a timer
// counting, a frame scan) goes on.  Not modelled, and logged: STOP (bit 0)
// and SL_IDLE (bit 1) modes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"

namespace emu {

// The blocks' clocks: their bits in CLKCON.
enum class BlockClock : int {
    PwmTimer = 3,
    Zdma = 4,
    Sio = 5,
    Lcdc = 6,
    Bdma = 7,
    Uart0 = 8,
    Uart1 = 9,
    Gpio = 10,
    Rtc = 11,
    Adc = 12,
    Iic = 13,
    Iis = 14,
};

class ClockPower : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01d80000;
    static constexpr std::uint32_t kSize = 0x10;
    static constexpr std::uint64_t kCrystal = 8'000'000;  // Fin, Hz

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        PLLCON = 0x0,
        CLKCON = 0x4,
        CLKSLOW = 0x8,
        LOCKTIME = 0xc,
    };

    // `enterIdle` stops the core until the next interrupt request.
    ClockPower(Bus& bus, Timing& timing, std::function<void()> enterIdle);
    void reset() override;

    const char* name() const override { return "clock and power"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    // MCLK the registers select, in Hz.
    std::uint64_t mclk() const;
    // The gate of `block`'s registers on the bus: its CLKCON bit.
    Bus::Gate gate(BlockClock block) const {
        return {&clkcon_, 1u << static_cast<int>(block),
                "its clock is off (CLKCON bit " + std::to_string(static_cast<int>(block)) + ")"};
    }

private:
    void apply();

    Bus& bus_;
    Timing& timing_;
    std::function<void()> enterIdle_;
    std::uint32_t mdiv_ = 0;
    std::uint32_t pdiv_ = 0;
    std::uint32_t sdiv_ = 0;
    std::uint32_t clkcon_ = 0;
    std::uint32_t slowVal_ = 0;
    bool slow_ = false;
    bool pllOff_ = false;
    std::uint32_t lockTime_ = 0;
};

}  // namespace emu
