// The S3C44B0X's 10-bit analog-to-digital converter (0x01d40000).
//
// Registers: ADCCON (bit 0 ENABLE_START, bit 1 READ_START, bits 4:2 input
// select, bit 5 SLEEP, bit 6 FLAG end of conversion, read only), ADCPSR
// (bits 7:0 prescaler), ADCDAT (bits 9:0 the last result).
//
// A conversion is asked for when ENABLE_START is written as 1 or, with
// READ_START set, on every read of ADCDAT.  The converter takes the request
// at its next clock, one period of the A/D clock MCLK / (2 × (prescaler + 1))
// later (with the firmware's prescaler 19 at 64 MHz, 40 cycles: 625 ns);
// until then ENABLE_START reads 1 and FLAG still reads what the last
// conversion left (1 after it ended), which is why a driver waits for the
// start bit to clear before it polls FLAG.  At the start FLAG clears, the
// input is sampled (sample and hold), and the result lands in ADCDAT, FLAG
// sets and the end-of-conversion interrupt (source bit 0) is requested after
//     2 × (prescaler + 1) × 16 periods of MCLK,
// the manual's conversion time 1 / (MCLK / (2 × (prescaler + 1)) / 16): with
// the firmware's prescaler 19 at 64 MHz, 10 µs.  Reading chosen where the
// manual gives no figure: the start waits exactly one A/D clock.
//
// What the inputs see comes from the board (an AnalogSource: the touch
// panel drives inputs 0 and 1); an input nothing drives reads 0.
//
// Simplifications: the converter is ready as soon as SLEEP is cleared (the
// real one needs a settling time, which the firmware waits anyway); a start
// while asleep converts nothing and is logged as a guest error.  A start
// during a conversion restarts it.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"

namespace emu {

// What a board puts on the converter's inputs, as the 10-bit code a perfect
// conversion would give (0 to 1023).
class AnalogSource {
public:
    virtual ~AnalogSource() = default;
    virtual std::uint16_t sample(int input) = 0;
};

class Adc : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01d40000;
    static constexpr std::uint32_t kSize = 0x0c;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        ADCCON = 0x0,
        ADCPSR = 0x4,
        ADCDAT = 0x8,
    };

    Adc(Bus& bus, Timing& timing, InterruptLine line);

    const char* name() const override { return "adc"; }
    void reset() override;
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    void setAnalogSource(AnalogSource* source) { source_ = source; }

    bool asleep() const { return sleep_; }
    bool converting() const { return begin_.scheduled || done_.scheduled; }
    int input() const { return input_; }
    unsigned prescaler() const { return prescaler_; }
    // From a start request to the conversion's start (one A/D clock), and
    // from there to its end, at the current MCLK and prescaler.
    VirtualTime startDelay() const;
    VirtualTime conversionTime() const;
    // Conversions started since power-on.
    std::uint64_t conversions() const { return conversions_; }

private:
    std::uint64_t clockCycles() const;  // MCLK cycles of one A/D clock
    void start();
    void begin();
    void finish();
    std::uint32_t control() const;

    Bus& bus_;
    Timing& timing_;
    AnalogSource* source_ = nullptr;
    InterruptLine line_;  // pulsed at every end of conversion
    Event begin_;
    Event done_;
    bool readStart_ = false;
    bool sleep_ = true;  // ADCCON resets to 0x20
    bool endOfConversion_ = false;
    int input_ = 0;
    unsigned prescaler_ = 0;
    std::uint16_t held_ = 0;  // the input sampled at the start
    std::uint16_t data_ = 0;
    std::uint64_t conversions_ = 0;
};

}  // namespace emu
