// The S3C44B0X's memory controller (user's manual, chapter 4) at
// 0x01c80000: each bank's bus width and wait states (BWSCON, BANKCON0-7),
// the SDRAM's refresh (REFRESH), the size of banks 6 and 7 (BANKSIZE) and
// the SDRAM's mode registers (MRSRB6, MRSRB7).
//
// The registers are stored and read back, and every change is told to the
// board, which sets the core's memory timing from them
// (cpu/memory_timing.h).  Bank 0's width (DW0) comes from the OM pins: the
// board boots from 16-bit flash, and writes do not change it.
// Not modelled: refresh cycles (the SDRAM keeps its data whatever REFRESH
// says), the bank sizes (RAM is where the board maps it) and the mode
// register set commands; MRSRB6/7 are undefined at reset and read as
// CAS latency 2 here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/bus.h"
#include "core/peripheral.h"

namespace emu {

class MemoryController : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01c80000;
    static constexpr std::uint32_t kSize = 0x34;

    enum Register : std::uint32_t {
        BWSCON = 0x00,
        BANKCON0 = 0x04,  // BANKCON1-7 follow, one word each
        REFRESH = 0x24,
        BANKSIZE = 0x28,
        MRSRB6 = 0x2c,
        MRSRB7 = 0x30,
    };

    struct Registers {
        std::uint32_t bwscon;
        std::array<std::uint32_t, 8> bankcon;
        std::uint32_t refresh;
        std::uint32_t banksize;
        std::array<std::uint32_t, 2> mrsr;
    };
    using Listener = std::function<void(const Registers&)>;

    MemoryController(Bus& bus, Listener listener) : bus_(bus), listener_(std::move(listener)) { reset(); }
    void reset() override;

    const char* name() const override { return "memory controller"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    const Registers& registers() const { return registers_; }

private:
    // DW0 = 01: 16 bits, from the board's OM pins.
    static constexpr std::uint32_t kBank0Width = 0x2;
    static constexpr std::uint32_t kBank0WidthMask = 0x6;

    Bus& bus_;
    Listener listener_;
    Registers registers_{};
};

}  // namespace emu
