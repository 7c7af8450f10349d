// PWM timers 0 to 5 of the S3C44B0X (0x01d50000); the chip's user's manual,
// chapter "PWM timer".
//
// Timer n counts down at MCLK / (prescaler + 1) / divider: TCFG0 bits 7:0
// are the prescaler of timers 0 and 1, 15:8 of 2 and 3, 23:16 of 4 and 5;
// TCFG1 has four bits per timer (0 1/2, 1 1/4, 2 1/8, 3 1/16, 4 to 7 1/32).
// TCON has a group per timer (timer 0 bits 3:0, timer n of 1..4 bits
// 4n+7:4n+4, timer 5 bits 26:24): start, manual update, output inverter,
// auto-reload (timer 5 has no inverter: start, manual update, auto-reload).
// The manual update loads TCNTBn into the counter and holds it there while
// the bit is 1; the timer counts while started and not in manual update.
// TCNTOn is computed from the MCLK cycle count whenever it is read, so a
// busy-wait on it sees it move.
//
// Reaching 0 requests the timer's interrupt (source 13 - n).  Without
// auto-reload the timer then stops and TCNTOn reads 0 until the next load.
// With auto-reload the counter rests at 0 for one tick and then takes
// TCNTBn, as the chip reloads after counting zero: the first interrupt
// comes TCNTBn ticks after the start, the next ones every TCNTBn + 1 ticks.
// Readings chosen where the manual is silent: a started timer makes its
// first count one full tick after the start (the prescaler's phase is not
// modelled); the value a reload takes is TCNTBn as it is when the count
// reaches 0; a timer started at 0 without auto-reload does not count.
//
// Not modelled, and logged when used: the TOUT outputs and all that only
// shapes them (TCMPBn is stored, the inverter and the dead zone are not
// applied) and the timers' DMA requests (TCFG1 27:24).
#pragma once

#include <array>
#include <cstdint>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"

namespace emu {

class PwmTimers : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01d50000;
    static constexpr std::uint32_t kSize = 0x50;
    static constexpr int kTimers = 6;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        TCFG0 = 0x00,
        TCFG1 = 0x04,
        TCON = 0x08,
        TCNTB0 = 0x0c,
        TCMPB0 = 0x10,
        TCNTO0 = 0x14,
        TCNTB1 = 0x18,
        TCMPB1 = 0x1c,
        TCNTO1 = 0x20,
        TCNTB2 = 0x24,
        TCMPB2 = 0x28,
        TCNTO2 = 0x2c,
        TCNTB3 = 0x30,
        TCMPB3 = 0x34,
        TCNTO3 = 0x38,
        TCNTB4 = 0x3c,
        TCMPB4 = 0x40,
        TCNTO4 = 0x44,
        TCNTB5 = 0x48,
        TCNTO5 = 0x4c,
    };

    // `lines`: the interrupt lines of timers 0 to 5.
    PwmTimers(Bus& bus, Timing& timing, std::array<InterruptLine, 6> lines);
    void reset() override;

    const char* name() const override { return "PWM timers"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    // TCNTOn now.
    std::uint32_t observation(int timer) const;
    // MCLK cycles per count of timer n.
    std::uint64_t tickCycles(int timer) const;
    bool counting(int timer) const { return timers_[timer].counting; }

private:
    struct Timer {
        std::uint32_t buffer = 0;   // TCNTBn
        std::uint32_t compare = 0;  // TCMPBn
        bool autoReload = false;
        bool counting = false;
        std::uint32_t count = 0;   // the counter at `anchor`
        std::uint32_t reload = 0;  // what the next reload takes
        std::uint64_t anchor = 0;  // MCLK cycle of a tick boundary
        std::uint64_t zeroAt = 0;  // MCLK cycle at which the count next reaches 0
        Event event;
    };

    std::uint32_t valueAt(int timer, std::uint64_t cycle) const;
    // Moves the anchor to the last tick boundary, keeping the count.
    void rebase(int timer);
    // Runs a zero already due (the core's block may run ahead of the event).
    void catchUp(int timer);
    void schedule(int timer);
    void reachZero(int timer);
    void writeControl(std::uint32_t value);
    void writeConfig(std::uint32_t& reg, std::uint32_t value);

    Bus& bus_;
    Timing& timing_;
    std::array<InterruptLine, 6> lines_;
    std::uint32_t tcfg0_ = 0;
    std::uint32_t tcfg1_ = 0;
    std::uint32_t tcon_ = 0;
    std::array<Timer, kTimers> timers_;
};

}  // namespace emu
