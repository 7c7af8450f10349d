// I/O ports A to G of the S3C44B0X (0x01d20000).
//
// Each pin is an output, an input or one of its functions, as the port's
// control register says: ports A and B one bit per pin (0 output, 1
// function), ports C to G two bits per pin (00 input, 01 output, 1x
// functions), PF5..PF8 three bits (000 input, 001 output).  A data register
// read returns the latch for output pins and the pin's level for inputs.
// The level of an input (a pin in input mode, or an EINT pin of port G) is
// what a board device drives onto it, otherwise 1 when its pull-up is on;
// with the pull-up off and nothing driving it, it floats and has no defined
// level: it reads the floating pattern (core/floating_level.h) of a seed,
// the pin and the count of the port block's writes and input changes so
// far, so a wrong PUPG breaks the inputs as it would on the board.
// Simplification: a pin in another function reads its latch (the
// functions' pin levels are not modelled).
//
// Board devices drive inputs with setInput() and watch outputs through
// output listeners.
//
// External interrupts: EINTn is pin PGn in its second function (PCONG field
// 11).  EXTINT gives each a three-bit trigger field, one every four bits:
// 000 low level, 001 high level, 01x falling edge, 10x rising edge, 11x both
// edges.  EINT0 to EINT3 request sources 25 to 22 of the interrupt
// controller; EINT4 to EINT7 share source 21 and each sets its bit of
// EXTINTPND (bits 0 to 3, cleared by writing 1s).  A level trigger sets its
// request (and its EXTINTPND bit) again at every clear while the level
// lasts; an edge is latched once.  Both stay set until cleared.  The shared source is requested for as long as any
// EXTINTPND bit is set, as a level: a handler that clears I_ISPC before
// EXTINTPND finds the controller's bit latched again and is entered a second
// time, one that never clears EXTINTPND for ever, and a stale EXTINTPND bit
// raises the line as soon as it is unmasked (interrupt_controller.h).  Reading chosen: a pin outside its EINT function
// requests nothing, and selecting the function never counts as an edge (the edge detector starts from the pin's level
// at that moment).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/bus.h"
#include "core/peripheral.h"
#include "soc/interrupt_line.h"

namespace emu {

enum class Port { A, B, C, D, E, F, G };
constexpr int kPortCount = 7;

enum class PinMode { Input, Output, Function };

class Gpio : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01d20000;
    static constexpr std::uint32_t kSize = 0x58;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        PCONA = 0x00,
        PDATA = 0x04,
        PCONB = 0x08,
        PDATB = 0x0c,
        PCONC = 0x10,
        PDATC = 0x14,
        PUPC = 0x18,
        PCOND = 0x1c,
        PDATD = 0x20,
        PUPD = 0x24,
        PCONE = 0x28,
        PDATE = 0x2c,
        PUPE = 0x30,
        PCONF = 0x34,
        PDATF = 0x38,
        PUPF = 0x3c,
        PCONG = 0x40,
        PDATG = 0x44,
        PUPG = 0x48,
        SPUCR = 0x4c,
        EXTINT = 0x50,
        EXTINTPND = 0x54,
    };

    using OutputListener = std::function<void(Port port, std::uint32_t levels)>;

    // `eint`: the lines of EINT0, EINT1, EINT2, EINT3 and the shared EINT4/5/6/7.
    Gpio(Bus& bus, std::array<InterruptLine, 5> eint);
    void reset() override;

    const char* name() const override { return "gpio"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;
    // Every register the model knows reads without a side effect: the pins
    // change only by writes and the board's devices.
    bool readIsStable(std::uint32_t offset, unsigned size) const override;

    PinMode mode(Port port, int pin) const;
    // The pin's field in its port's control register (1, 2 or 3 bits): which
    // of its functions a pin is given, for the devices that need one.
    std::uint32_t controlField(Port port, int pin) const;
    // The level a pin is at: driven by the chip for outputs, by the board
    // for inputs.
    bool level(Port port, int pin) const;
    // A board device drives (or releases, with nullopt) an input pin.
    void setInput(Port port, int pin, std::optional<bool> level);
    // Called after every write that may change a port's output levels.
    void addOutputListener(OutputListener listener) { listeners_.push_back(std::move(listener)); }
    // Called when a board device changes the level of an input pin.
    using InputListener = std::function<void(Port port, int pin, bool level)>;
    void addInputListener(InputListener listener) { inputListeners_.push_back(std::move(listener)); }

    std::uint32_t control(Port port) const { return ports_[index(port)].control; }
    std::uint32_t data(Port port) const { return ports_[index(port)].data; }
    std::uint32_t pullUpOff(Port port) const { return ports_[index(port)].pullUpOff; }
    std::uint32_t spucr() const { return spucr_; }
    std::uint32_t extint() const { return extint_; }
    // The seed of what floating inputs read.
    void setFloatingSeed(std::uint32_t seed) { floatingSeed_ = seed; }
    std::uint32_t extintPending() const { return extintLatched_ | extintHeld_; }

private:
    struct PortState {
        std::uint32_t control = 0;
        std::uint32_t data = 0;
        std::uint32_t pullUpOff = 0;  // a 1 switches the pin's pull-up off
        std::array<std::optional<bool>, 16> driven{};
    };
    static int index(Port port) { return static_cast<int>(port); }
    std::uint32_t readData(Port port) const;
    void notify(Port port);
    void holdSharedRequest();
    // Re-evaluates the eight external interrupt inputs after anything that
    // may change their level, function or trigger.
    void updateExternalInterrupts();

    Bus& bus_;
    std::array<InterruptLine, 5> eint_;
    std::array<PortState, kPortCount> ports_{};
    std::uint32_t spucr_ = 0;
    std::uint32_t extint_ = 0;
    std::uint32_t extintLatched_ = 0;                 // EXTINTPND
    std::uint32_t extintHeld_ = 0;                    // its bits held by active levels
    std::array<std::optional<bool>, 8> eintLevel_{};  // last level seen by each EINT's edge detector
    std::vector<OutputListener> listeners_;
    std::vector<InputListener> inputListeners_;
    static constexpr std::uint32_t kDefaultFloatingSeed = 0x2f6b1d83;
    std::uint32_t floatingSeed_ = kDefaultFloatingSeed;
    std::uint32_t changes_ = 0;  // register writes and input changes: what floating inputs read moves with them
};

}  // namespace emu
