// Interrupt controller of the S3C44B0X (0x01e00000); the chip's user's manual,
// chapter "Interrupt controller".
//
// 26 sources, bit n of INTPND, INTMOD, INTMSK and the pending-clear
// registers.  A request latches its bit in INTPND whether the source is
// masked or not (so a driver clears a stale request through I_ISPC before it
// unmasks, as the firmware's handler convention does); a level request
// (setLevel) latches its bit as it rises and again at every clear that comes
// while it is still held, so clearing it while the level is active has no
// lasting effect, and a bit latched stays set after the level drops, until
// it is cleared (a handler that clears the source after the pending bit is
// entered again).  INTMOD sends a
// source to FIQ instead of IRQ; INTMSK bit 26 masks every source at once.
// INTCON: bit 2 V (0 vectored IRQ), bit 1 I (0 IRQ line on), bit 0 F (0 FIQ
// line on); reset 0x7, everything off.  Simplification: the in-service
// state is not kept apart from the pending bits, so a handler that never
// clears its source's bit is entered again and again, where the chip would
// keep the lower priorities out instead.
//
// Vectored IRQ: the core goes to the source's vector, at vectorOf(bit) =
// 0x20 + 4 x source bit in this model (the board's boot ROM holds a jump
// there for every source); in non-vectored mode to 0x18, and the handler reads I_ISPR.  I_ISPR reads as
// the one IRQ source the controller would now serve (the highest-priority
// pending, unmasked IRQ source), F_ISPR as the pending, unmasked FIQ
// sources; writing 1s to I_ISPC clears IRQ sources' pending bits, to F_ISPC
// FIQ sources' (a bit of the other kind is ignored and logged).
//
// Priorities, as far as they choose the source of a vectored IRQ: four slave
// units of six sources (four programmable, two fixed after them) and a
// master unit over the four slaves and two fixed sources (RTC, then ADC):
//   slave A  EINT0 EINT1 EINT2 EINT3 | EINT4/5/6/7 TICK    I_PSLV 31:24
//   slave B  ZDMA0 ZDMA1 BDMA0 BDMA1 | WDT UERR01          I_PSLV 23:16
//   slave C  TIMER0..TIMER3          | TIMER4 TIMER5       I_PSLV 15:8
//   slave D  URXD0 URXD1 IIC SIO     | UTXD0 UTXD1         I_PSLV 7:0
//   master   slaves A B C D          | RTC ADC             I_PMST 7:0
// Reading chosen where the manual is terse: in a priority byte, the
// programmable entry i (in the order above) takes bits 7-2i..6-2i, and the
// lower code wins; the reset value 0x1b gives the order of the table, in
// which a higher source bit always wins.  Only fixed priorities are
// modelled: clearing the fixed-mode bits (I_PMST 12:8) selects the rotating
// mode, which is logged as not modelled and served as fixed.  I_CSLV and
// I_CMST therefore read the programmed priorities.
#pragma once

#include <array>
#include <cstdint>

#include "core/bus.h"
#include "core/interrupt_lines.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"
#include "soc/interrupt_sources.h"

namespace emu {

class InterruptController : public Peripheral, public InterruptLines {
public:
    static constexpr std::uint32_t kBase = 0x01e00000;
    static constexpr std::uint32_t kSize = 0x40;
    static constexpr int kSources = kInterruptSourceCount;
    static constexpr std::uint32_t kGlobalMask = 1u << 26;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        INTCON = 0x00,
        INTPND = 0x04,
        INTMOD = 0x08,
        INTMSK = 0x0c,
        I_PSLV = 0x10,
        I_PMST = 0x14,
        I_CSLV = 0x18,
        I_CMST = 0x1c,
        I_ISPR = 0x20,
        I_ISPC = 0x24,
        F_ISPR = 0x38,
        F_ISPC = 0x3c,
    };

    InterruptController(Bus& bus, Timing& timing);
    void reset() override;

    // The handle a block gets to its source's line.
    InterruptLine line(InterruptSource source) { return {*this, source}; }
    // Where a vectored IRQ of source `bit` sends the core.
    static constexpr std::uint32_t vectorOf(int bit) { return 0x20 + 4 * static_cast<std::uint32_t>(bit); }

    const char* name() const override { return "interrupt controller"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    // A pulse or edge request of source `bit`: latched until cleared.
    void setPending(int bit);
    // A level request of source `bit`, pending while `active`.
    void setLevel(int bit, bool active);

    bool irqRequested() const override;
    bool fiqRequested() const override;
    // Whether any source could still raise a request to the core: not all
    // of them masked, the global mask and INTCON's lines allowing it.
    bool canRequest() const;
    std::uint32_t irqVector() const override;

    std::uint32_t pending() const { return latched_; }  // INTPND
    std::uint32_t mask() const { return mask_; }        // INTMSK
    // The source a vectored IRQ would now take, or -1.
    int irqSource() const;

private:
    bool requesting() const { return irqRequested() || fiqRequested(); }
    // Ends the CPU's slice when a change has raised a request.
    void raised(bool wasRequesting);
    void setPriorities(std::uint32_t pslv, std::uint32_t pmst);

    Bus& bus_;
    Timing& timing_;
    bool vectored_ = false;
    bool irqLineOn_ = false;
    bool fiqLineOn_ = false;
    std::uint32_t latched_ = 0;
    std::uint32_t levels_ = 0;
    std::uint32_t fiqSources_ = 0;  // INTMOD
    std::uint32_t mask_ = 0;
    std::uint32_t pslv_ = 0;
    std::uint32_t pmst_ = 0;
    std::array<int, kSources> order_{};  // sources, highest priority first
};

}  // namespace emu
