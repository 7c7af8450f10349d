#include "keypad.h"

#include <algorithm>

namespace emu {

bool Keypad::anyHeld() const {
    return std::any_of(held_.begin(), held_.end(), [](bool h) { return h; });
}

// A 32-bit mix (murmur3's finaliser) of the seed, the address and the
// changes, its top four bits as bits 7 to 4.
std::uint8_t Keypad::floatingBits(std::uint32_t offset) const {
    std::uint32_t h = seed_ ^ (offset * 0x9e3779b9u) ^ (changes_ * 0x85ebca6bu);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<std::uint8_t>((h >> 28) << 4);
}

std::uint8_t Keypad::columns(std::uint32_t offset) const {
    std::uint8_t value = floatingBits(offset) | 0x0f;
    for (int row = 0; row < 4; ++row) {
        if ((offset >> (row + 1)) & 1) continue;  // row not selected
        for (int col = 0; col < 4; ++col)
            if (held_[4 * row + col]) value &= static_cast<std::uint8_t>(~(1u << (3 - col)));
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
    if (code < 0 || code >= kKeys || held_[code] == down) return;
    held_[code] = down;
    ++changes_;
    gpio_.setInput(Port::G, kInterruptPin, anyHeld() ? std::optional<bool>(false) : std::nullopt);
}

}  // namespace emu
