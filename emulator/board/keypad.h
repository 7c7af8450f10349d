// The S3CEV40's 4 × 4 keypad, in the external memory space at 0x06000000.
//
// Address lines A1 to A4 select the rows: row r (0 to 3) takes part in a
// read whose address offset has bit r + 1 at 0.  The byte read returns the
// four columns in bits 3 to 0, column k on bit 3 − k, a bit reading 0 while
// a key of a selected row in that column is held (several selected rows
// wire-AND together).  Key code 4 × r + k is the key at row r, column k.
//
// Bits 7 to 4 are not wired: nothing drives them, so they read what the
// floating data bus holds, which a driver must mask off.  Reading chosen:
// the floating pattern (core/floating_level.h) of a seed, the read's
// address and the count of key changes so far, so it differs from row to
// row and from one press to the next.
//
// Any key down pulls EINT1 (PG1) low; the chip's external-interrupt logic
// makes the falling edge a request.  With a bounce span set, a key's
// contact bounces as board/contact_bounce.h describes, both in the rows'
// bytes and on EINT1; a span of 0 (the default) switches it off.  Writes
// are refused (logged as guest errors).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "board/contact_bounce.h"
#include "board/memory_map.h"
#include "core/bus.h"
#include "core/peripheral.h"
#include "soc/gpio.h"

namespace emu {

class Keypad : public Peripheral {
public:
    static constexpr std::uint32_t kBase = board::kKeypadBase;
    static constexpr std::uint32_t kSize = board::kKeypadWindow;
    static constexpr int kInterruptPin = 1;  // PG1, EINT1
    static constexpr int kKeys = 16;

    Keypad(Bus& bus, Gpio& gpio, Timing& timing);

    const char* name() const override { return "keypad"; }
    // Nothing to reset: the keys held are the person's.
    void reset() override {}
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override { return columns(offset); }
    // A byte read changes nothing; the keys change only by the host.
    bool readIsStable(std::uint32_t, unsigned size) const override { return size == 1; }

    // The host holds (down) or lets go of key `code` (0 to 15).
    void set(int code, bool down);
    bool held(int code) const { return contacts_[code]->closed(); }
    bool anyHeld() const;
    // How long a press or release bounces (0: no bounce).
    void setBounce(VirtualTime span) { bounceSpan_ = span; }
    // The byte a read at `offset` returns.
    std::uint8_t columns(std::uint32_t offset) const;
    // The seed of what the unwired bits 7 to 4 read.
    void setFloatingSeed(std::uint32_t seed) { seed_ = seed; }

private:
    std::uint8_t floatingBits(std::uint32_t offset) const;
    // Key `code`'s contact closes or opens, as it bounces.
    void drive(int code, bool closed);

    Bus& bus_;
    Gpio& gpio_;
    VirtualTime bounceSpan_ = 0;
    std::array<std::unique_ptr<ContactBounce>, kKeys> contacts_;
    std::array<bool, kKeys> closed_{};  // the contacts as they are now
    static constexpr std::uint32_t kDefaultFloatingSeed = 0x6b43a9b5;
    std::uint32_t seed_ = kDefaultFloatingSeed;
    std::uint32_t changes_ = 0;  // key presses and releases so far
};

}  // namespace emu
