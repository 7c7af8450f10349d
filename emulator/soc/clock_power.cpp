/*
 * Keeps the clock registers as decoded fields and derives MCLK from them. A reset or a write that
 * can change MCLK ends in apply(), which passes the new rate to Timing; reads put the registers
 * together again from the fields. Idle is left to the enterIdle_ callback, which CLKCON writes
 * call.
 */
#include "clock_power.h"

namespace emu {

namespace {

constexpr std::uint32_t kStop = 1u << 0;
constexpr std::uint32_t kSlowIdle = 1u << 1;
constexpr std::uint32_t kIdle = 1u << 2;
constexpr std::uint32_t kSlowBit = 1u << 4;
constexpr std::uint32_t kPllOff = 1u << 5;

}  // namespace

ClockPower::ClockPower(Bus& bus, Timing& timing, std::function<void()> enterIdle)
    : bus_(bus), timing_(timing), enterIdle_(std::move(enterIdle)) {
    // Loads the chip's reset values over the zeros of the header and gives Timing a clock before
    // any register is written.
    reset();
}

void ClockPower::reset() {
    mdiv_ = 0x38;
    pdiv_ = 0x8;
    sdiv_ = 0x0;
    clkcon_ = 0x7ff8;
    slowVal_ = 0x9;
    slow_ = false;
    pllOff_ = false;
    lockTime_ = 0xfff;
    apply();
}

std::uint64_t ClockPower::mclk() const {
    // Slow mode is tested first, as it overrides the PLL settings: the reset SLOW_VAL of 9 gives 8
    // MHz / 18, about 444 kHz.
    if (slow_) return slowVal_ ? kCrystal / (2 * slowVal_) : kCrystal;
    if (pllOff_) return kCrystal;
    // Multiplied before dividing: at reset 64 / 10 alone would truncate to 6 and give 48 MHz, not
    // 51.2.
    return (mdiv_ + 8) * kCrystal / ((pdiv_ + 2) << sdiv_);
}

void ClockPower::apply() { timing_.setMclk(mclk()); }

std::uint32_t ClockPower::peek(std::uint32_t offset) const {
    switch (offset) {
        case PLLCON: return mdiv_ << 12 | pdiv_ << 4 | sdiv_;
        case CLKCON: return clkcon_;
        case CLKSLOW: return slowVal_ | (slow_ ? kSlowBit : 0) | (pllOff_ ? kPllOff : 0);
        case LOCKTIME: return lockTime_;
        default: return 0;
    }
}

std::uint32_t ClockPower::read(std::uint32_t offset, unsigned) {
    if (offset > LOCKTIME || offset % 4) bus_.guestError(*this, "read at unknown offset " + hex32(offset));
    return peek(offset);
}

void ClockPower::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case PLLCON:
            mdiv_ = (value >> 12) & 0xff;
            pdiv_ = (value >> 4) & 0x3f;
            sdiv_ = value & 0x3;
            // Counted in crystal periods, whatever MCLK was: the reset lock time of 4095 lasts
            // about 512 µs.
            if (!slow_ && !pllOff_) timing_.stall(cyclesToTime(lockTime_, kCrystal));
            apply();
            break;
        case CLKCON:
            clkcon_ = value & 0x7fff;
            if (value & (kStop | kSlowIdle)) bus_.unimplemented(*this, "STOP and SL_IDLE modes");
            // Tests the value written, not a change of the bit, so writing it again while it still
            // reads 1 stops the core again.
            if (value & kIdle) enterIdle_();
            break;
        case CLKSLOW:
            slowVal_ = value & 0xf;
            slow_ = value & kSlowBit;
            pllOff_ = value & kPllOff;
            if (pllOff_ && !slow_) bus_.guestError(*this, "PLL off outside slow mode: MCLK taken as the crystal's");
            apply();
            break;
        case LOCKTIME: lockTime_ = value & 0xfff; break;
        default: bus_.guestError(*this, "write at unknown offset " + hex32(offset)); break;
    }
}

}  // namespace emu
