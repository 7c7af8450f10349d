/*
 * Runs each conversion as two timed events: start() schedules begin_ one converter clock ahead,
 * begin() samples the input and schedules done_, and finish() publishes the result, sets the flag
 * and pulses the interrupt line. Register writes set the input, prescaler and sleep state these
 * steps use, and a read of ADCDAT can start a conversion too. Sleep and reset cancel both events.
 */
#include "adc.h"

namespace emu {

namespace {

// ADCCON fields.
constexpr std::uint32_t kEnableStart = 1u << 0;
constexpr std::uint32_t kReadStart = 1u << 1;
constexpr unsigned kSelectShift = 2;  // bits 4:2
constexpr std::uint32_t kSelectMask = 7;
constexpr std::uint32_t kSleep = 1u << 5;
constexpr std::uint32_t kFlag = 1u << 6;

constexpr std::uint64_t kClocksPerConversion = 16;

}  // namespace

Adc::Adc(Bus& bus, Timing& timing, InterruptLine line) : bus_(bus), timing_(timing), line_(line) {
    begin_.name = "adc start of conversion";
    begin_.callback = [this](VirtualTime) { begin(); };
    done_.name = "adc end of conversion";
    done_.callback = [this](VirtualTime) { finish(); };
}

// The pending events go along with the registers, else a conversion under way would still set the
// flag after the reset. conversions_ stays, as it counts from power-on.
void Adc::reset() {
    timing_.cancel(begin_);
    timing_.cancel(done_);
    readStart_ = false;
    sleep_ = true;
    endOfConversion_ = false;
    input_ = 0;
    prescaler_ = 0;
    held_ = 0;
    data_ = 0;
}

// Prescaler 0 gives 2 cycles, the largest value, 255, gives 512.
std::uint64_t Adc::clockCycles() const { return 2 * (prescaler_ + 1ull); }

VirtualTime Adc::startDelay() const { return cyclesToTime(clockCycles(), timing_.mclk()); }

VirtualTime Adc::conversionTime() const { return cyclesToTime(clockCycles() * kClocksPerConversion, timing_.mclk()); }

// The start bit is not stored: it mirrors whether begin_ is still pending.
std::uint32_t Adc::control() const {
    return (begin_.scheduled ? kEnableStart : 0) | (readStart_ ? kReadStart : 0) |
           (static_cast<std::uint32_t>(input_) << kSelectShift) | (sleep_ ? kSleep : 0) |
           (endOfConversion_ ? kFlag : 0);
}

// The start is taken at the converter's next clock: until then the start
// bit reads 1 and the flag what the last conversion left.  A start while
// one waits or converts begins again from this one.
void Adc::start() {
    if (sleep_) {
        bus_.guestError(*this, "conversion started while the converter sleeps");
        return;
    }
    timing_.cancel(done_);
    timing_.schedule(begin_, startDelay());
}

void Adc::begin() {
    // The input is the one selected now, not at the request, and only the low 10 bits are kept: a
    // code of 0x400 is held as 0.
    held_ = source_ ? static_cast<std::uint16_t>(source_->sample(input_) & 0x3ff) : 0;
    endOfConversion_ = false;
    ++conversions_;
    timing_.schedule(done_, conversionTime());
}

void Adc::finish() {
    // ADCDAT keeps the previous result until here; result and flag are in place before the
    // interrupt is requested.
    data_ = held_;
    endOfConversion_ = true;
    line_.pulse();
}

std::uint32_t Adc::peek(std::uint32_t offset) const {
    switch (offset) {
        case ADCCON: return control();
        case ADCPSR: return prescaler_;
        case ADCDAT: return data_;
        default: return 0;
    }
}

std::uint32_t Adc::read(std::uint32_t offset, unsigned) {
    if (offset > ADCDAT || offset % 4) {
        bus_.guestError(*this, "read of unknown offset " + hex32(offset));
        return 0;
    }
    const std::uint32_t value = peek(offset);
    // With READ_START, each read of the result starts the next conversion.
    if (offset == ADCDAT && readStart_) start();
    return value;
}

void Adc::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case ADCCON:
            readStart_ = value & kReadStart;
            input_ = static_cast<int>((value >> kSelectShift) & kSelectMask);
            sleep_ = value & kSleep;
            // Going to sleep drops a waiting start and a running conversion; a start bit in the
            // same write is then refused by start().
            if (sleep_) {
                timing_.cancel(begin_);
                timing_.cancel(done_);
            }
            if (value & kEnableStart) start();
            return;
        case ADCPSR: prescaler_ = value & 0xff; return;
        case ADCDAT: bus_.guestError(*this, "write to the read-only ADCDAT"); return;
        default: bus_.guestError(*this, "write to unknown offset " + hex32(offset)); return;
    }
}

}  // namespace emu
