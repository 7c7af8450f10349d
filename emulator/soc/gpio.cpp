/*
 * Models GPIO port registers, the pin levels that follow from them and the external interrupts
 * taken from port G. Levels are not stored but worked out by level() from control field, latch,
 * device drive and pull-up, and register reads, interrupt logic and listeners all use that result.
 * Port register writes and setInput() change the state and bump changes_, which feeds the levels
 * of floating pins, then re-evaluate the interrupts if port G is concerned, and only then tell
 * their listeners. EINT0 to EINT3 have a line each; EINT4 to EINT7 latch pending bits and share
 * the fifth.
 */
#include "gpio.h"

#include "core/floating_level.h"

namespace emu {

namespace {

// Pins of each port, indexed by Port. No entry may exceed 16, the spacing level() uses to keep the
// ports' floating pins apart.
constexpr int kPins[kPortCount] = {10, 11, 16, 8, 9, 9, 8};

// Interrupt controller source of EINT0..EINT3, and the shared one of EINT4..7.
constexpr int kSharedEint = 4;                 // the line EINT4 to EINT7 share
constexpr std::uint32_t kEintFunction = 3;     // PCONG field 11
constexpr std::uint32_t kExtintpndBits = 0xf;  // EINT4 to EINT7

struct RegisterSlot {
    Port port;
    enum { Control, Data, PullUp } kind;
};

std::optional<RegisterSlot> decode(std::uint32_t offset) {
    switch (offset) {
        case Gpio::PCONA: return RegisterSlot{Port::A, RegisterSlot::Control};
        case Gpio::PDATA: return RegisterSlot{Port::A, RegisterSlot::Data};
        case Gpio::PCONB: return RegisterSlot{Port::B, RegisterSlot::Control};
        case Gpio::PDATB: return RegisterSlot{Port::B, RegisterSlot::Data};
        default: break;
    }
    // The range check must come before the subtraction, which is unsigned and would wrap for an
    // offset below PCONC.
    if (offset < Gpio::PCONC || offset > Gpio::PUPG) return std::nullopt;
    // For example, PCONC + 0x10 gives slot 4: 4 / 3 is one port after C, and 4 % 3 = 1 is its data
    // register.
    std::uint32_t slot = (offset - Gpio::PCONC) / 4;  // three registers per port from C on
    auto port = static_cast<Port>(static_cast<int>(Port::C) + static_cast<int>(slot / 3));
    switch (slot % 3) {
        case 0: return RegisterSlot{port, RegisterSlot::Control};
        case 1: return RegisterSlot{port, RegisterSlot::Data};
        default: return RegisterSlot{port, RegisterSlot::PullUp};
    }
}

std::uint32_t pinMask(Port port) { return (1u << kPins[static_cast<int>(port)]) - 1; }

}  // namespace

Gpio::Gpio(Bus& bus, std::array<InterruptLine, 5> eint) : bus_(bus), eint_(eint) { reset(); }

// Reset values: ports A and B in their functions, the rest inputs with
// their pull-ups on; every EINT on low level.  What board devices drive
// stays driven.
void Gpio::reset() {
    for (auto& p : ports_) {
        p.control = 0;
        p.data = 0;
        p.pullUpOff = 0;
    }
    ports_[index(Port::A)].control = 0x3ff;
    ports_[index(Port::B)].control = 0x7ff;
    spucr_ = 0x4;
    extint_ = 0;
    extintLatched_ = 0;
    // With no earlier level on record, the next look at an EINT pin cannot count as an edge.
    eintLevel_ = {};
    updateExternalInterrupts();
}

// Must run after anything that may move a port G level or change EXTINT, since edges are found
// only by comparing with the level seen on the previous call.
void Gpio::updateExternalInterrupts() {
    std::uint32_t held = 0;
    for (int n = 0; n < 8; ++n) {
        bool active = false;
        bool edge = false;
        if (controlField(Port::G, n) != kEintFunction) {
            // Forgetting the level means that a pin switched back to its EINT function later
            // starts afresh, without an edge from a stale value.
            eintLevel_[n].reset();
        } else {
            bool now = level(Port::G, n);
            std::optional<bool> before = eintLevel_[n];
            eintLevel_[n] = now;
            bool changed = before && *before != now;
            // Each EINT has a four-bit field of which three bits count: an extint_ of 0x20 puts
            // EINT1 in mode 2, a falling edge.
            switch ((extint_ >> (4 * n)) & 7) {
                case 0: active = !now; break;
                case 1: active = now; break;
                case 2:
                case 3: edge = changed && !now; break;
                case 4:
                case 5: edge = changed && now; break;
                default: edge = changed; break;
            }
        }
        if (n < 4) {
            eint_[n].hold(active);
            if (edge) eint_[n].pulse();
            continue;
        }
        std::uint32_t bit = 1u << (n - 4);
        if (active) held |= bit;
        // Edges and active levels both latch, so the bit outlasts its cause until EXTINTPND is
        // written; held keeps only the levels active now.
        if (active || edge) extintLatched_ |= bit;
    }
    extintHeld_ = held;
    holdSharedRequest();
}

// The shared line is requested while any EXTINTPND bit is set.
void Gpio::holdSharedRequest() { eint_[kSharedEint].hold(extintPending() != 0); }

std::uint32_t Gpio::controlField(Port port, int pin) const {
    const std::uint32_t con = ports_[index(port)].control;
    if (port == Port::A || port == Port::B) return (con >> pin) & 1;
    // Pins 0 to 4 of port F take two bits each (9:0), and those from 5 on take three: pin 6 is at
    // 10 + 3 = 13, bits 15:13.
    if (port == Port::F && pin >= 5) return (con >> (10 + 3 * (pin - 5))) & 7;
    return (con >> (2 * pin)) & 3;
}

PinMode Gpio::mode(Port port, int pin) const {
    // The single control bit of ports A and B selects function or output, so their pins are never
    // inputs.
    if (port == Port::A || port == Port::B) return controlField(port, pin) ? PinMode::Function : PinMode::Output;
    const std::uint32_t field = controlField(port, pin);
    if (field == 0) return PinMode::Input;
    return field == 1 ? PinMode::Output : PinMode::Function;
}

// The order of the tests is the precedence: an output shows its latch whatever a device drives, a
// driven level beats the pull-up, and only an undriven input without pull-up floats.
bool Gpio::level(Port port, int pin) const {
    const PortState& p = ports_[index(port)];
    bool latch = (p.data >> pin) & 1;
    const PinMode m = mode(port, pin);
    if (m == PinMode::Output) return latch;
    if (p.driven[pin]) return *p.driven[pin];
    bool pullUp = (port != Port::A && port != Port::B) && !((p.pullUpOff >> pin) & 1);
    if (pullUp) return true;
    // mode() reports an EINT pin as Function, yet it still senses its pin, so it floats like an
    // input instead of showing the latch.
    const bool input = m == PinMode::Input || (port == Port::G && controlField(port, pin) == kEintFunction);
    if (!input) return latch;
    constexpr std::uint32_t kPinsPerPlace = 16;  // a port's pins apart from the next port's
    constexpr unsigned kTopBit = 31;
    const auto place = static_cast<std::uint32_t>(kPinsPerPlace * index(port) + pin);
    return (floatingPattern(floatingSeed_, place, changes_) >> kTopBit) != 0;
}

std::uint32_t Gpio::readData(Port port) const {
    std::uint32_t value = 0;
    for (int pin = 0; pin < kPins[index(port)]; ++pin)
        if (level(port, pin)) value |= 1u << pin;
    return value;
}

void Gpio::setInput(Port port, int pin, std::optional<bool> driven) {
    // Taken before the drive changes, so that listeners hear only of a real change of level;
    // driving an output pin, for one, tells them nothing.
    bool before = level(port, pin);
    ports_[index(port)].driven[pin] = driven;
    ++changes_;
    if (port == Port::G) updateExternalInterrupts();
    bool after = level(port, pin);
    if (after != before)
        for (auto& l : inputListeners_) l(port, pin, after);
}

// Passes the levels of the whole port, after every write to one of its registers, even if no level
// moved.
void Gpio::notify(Port port) {
    std::uint32_t levels = readData(port);
    for (auto& l : listeners_) l(port, levels);
}

std::uint32_t Gpio::read(std::uint32_t offset, unsigned) {
    if (offset != SPUCR && offset != EXTINT && offset != EXTINTPND && !decode(offset))
        bus_.guestError(*this, "read at unknown offset " + hex32(offset));
    return peek(offset);
}

std::uint32_t Gpio::peek(std::uint32_t offset) const {
    switch (offset) {
        case SPUCR: return spucr_;
        case EXTINT: return extint_;
        case EXTINTPND: return extintPending();
        default: break;
    }
    auto slot = decode(offset);
    if (!slot) return 0;
    const PortState& p = ports_[index(slot->port)];
    switch (slot->kind) {
        case RegisterSlot::Control: return p.control;
        case RegisterSlot::Data: return readData(slot->port);
        case RegisterSlot::PullUp: return p.pullUpOff;
    }
    return 0;
}

bool Gpio::readIsStable(std::uint32_t offset, unsigned) const {
    // Unknown offsets are excluded: reading one logs a guest error each time.
    return offset == SPUCR || offset == EXTINT || offset == EXTINTPND || decode(offset).has_value();
}

void Gpio::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case SPUCR:
            // Data-bus pull-ups and the memory pins' state in STOP mode: kept,
            // no effect on the model.
            spucr_ = value & 7;
            return;
        case EXTINT:
            extint_ = value & 0x77777777;
            updateExternalInterrupts();
            return;
        // Writing 1 clears a bit and writing 0 keeps it: with bits 0101 latched and no level held,
        // writing 0001 leaves 0100.
        case EXTINTPND:
            // A level still active sets its bit again at once.
            extintLatched_ = (extintLatched_ & ~(value & kExtintpndBits)) | extintHeld_;
            holdSharedRequest();
            return;
        default: break;
    }
    auto slot = decode(offset);
    if (!slot) {
        bus_.guestError(*this, "write at unknown offset " + hex32(offset));
        return;
    }
    // Bumped before the interrupts and listeners look at the pins, so that both see the same
    // floating levels for this write.
    ++changes_;
    PortState& p = ports_[index(slot->port)];
    switch (slot->kind) {
        case RegisterSlot::Control: p.control = value; break;
        case RegisterSlot::Data: p.data = value & pinMask(slot->port); break;
        case RegisterSlot::PullUp: p.pullUpOff = value & pinMask(slot->port); break;
    }
    // A port G change can move an EINT pin's level or take it in or out of
    // its interrupt function.
    if (slot->port == Port::G) updateExternalInterrupts();
    notify(slot->port);
}

}  // namespace emu
