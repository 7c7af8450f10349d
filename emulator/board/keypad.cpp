/*
 * Answers byte reads from the contacts' present state and reports key changes on the interrupt
 * pin. set hands a key to its ContactBounce, which calls drive at each contact change; drive
 * updates closed_, which columns reads, and then the pin.
 */
#include "keypad.h"

#include <algorithm>

#include "core/floating_level.h"

namespace emu {

Keypad::Keypad(Bus& bus, Gpio& gpio, Timing& timing) : bus_(bus), gpio_(gpio) {
    for (int code = 0; code < kKeys; ++code)
        contacts_[code] = std::make_unique<ContactBounce>(timing, "keypad key " + std::to_string(code) + " bounce",
                                                          [this, code](bool closed) { drive(code, closed); });
}

bool Keypad::anyHeld() const {
    // Asks for the state last set, which during a bounce can differ from closed_.
    return std::any_of(contacts_.begin(), contacts_.end(), [](const auto& c) { return c->closed(); });
}

// The pattern's top four bits as bits 7 to 4.
std::uint8_t Keypad::floatingBits(std::uint32_t offset) const {
    constexpr unsigned kTopFour = 28, kUpperBits = 4;
    return static_cast<std::uint8_t>((floatingPattern(seed_, offset, changes_) >> kTopFour) << kUpperBits);
}

std::uint8_t Keypad::columns(std::uint32_t offset) const {
    std::uint8_t value = floatingBits(offset) | 0x0f;
    for (int row = 0; row < 4; ++row) {
        if ((offset >> (row + 1)) & 1) continue;  // row not selected
        // Key 6 is row 1, column 2: offset 0x1a selects that row alone, and bit 1 is cleared,
        // giving 0xd in the low bits.
        for (int col = 0; col < 4; ++col)
            if (closed_[4 * row + col]) value &= static_cast<std::uint8_t>(~(1u << (3 - col)));
    }
    return value;
}

std::uint32_t Keypad::read(std::uint32_t offset, unsigned size) {
    if (size != 1) bus_.guestError(*this, std::to_string(size) + "-byte read (the keypad answers bytes)");
    return columns(offset);
}

void Keypad::write(std::uint32_t offset, std::uint32_t, unsigned) {
    bus_.guestError(*this, "write at offset " + hex32(offset) + " (the keypad is read only)");
}

void Keypad::set(int code, bool down) {
    if (code < 0 || code >= kKeys) return;
    contacts_[code]->set(down, bounceSpan_);
}

void Keypad::drive(int code, bool closed) {
    closed_[code] = closed;
    // Each bounce change counts too, so the floating bits can differ between reads within one
    // press.
    ++changes_;
    const bool any = std::any_of(closed_.begin(), closed_.end(), [](bool c) { return c; });
    // With no contact closed the pin is left undriven, not driven high.
    gpio_.setInput(Port::G, kInterruptPin, any ? std::optional<bool>(false) : std::nullopt);
}

}  // namespace emu
