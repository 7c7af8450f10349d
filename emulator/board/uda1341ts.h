// The board's UDA1341TS audio codec (Philips data sheet UDA1341TS, "Economy
// audio CODEC for MiniDisc (MD) home stereo and portable applications"): its
// L3 control interface, decoded from the pins that drive it, and its DAC,
// fed by the chip's IIS interface.
//
// L3 is decoded from the levels of L3MODE (PB4), L3CLOCK (PB5) and L3DATA
// (PA9) at every write to the ports, as the codec sees them: a bit is taken
// on each rising edge of L3CLOCK, least significant first, eight to a byte;
// a byte sent with L3MODE low is an address byte, one sent with it high a
// data byte.  An address byte's bits 7:2 are the device address (the
// codec's is 000101) and 1:0 the transfer type (00 DATA0, 01 DATA1, 10
// STATUS); it takes effect when L3MODE rises, and the data bytes after it go
// to that type until the next address.  Each edge is checked against the
// data sheet's timing (L3CLOCK high and low at least 250 ns, L3MODE and
// L3DATA set up 190 ns before the rising edge, L3MODE held 190 ns after the
// last one and changed only while L3CLOCK is high, L3DATA held 30 ns); a
// violation, a byte cut short by L3MODE, or a data byte with no address
// before it is a guest error and the byte is dropped.  While the three pins
// are not all port outputs the bus is idle; the levels they have when they
// become outputs are the start, not edges.
//
// Registers (data sheet, "L3 interface"):
//   STATUS, bit 7 = 0: 6 reset, 5:4 system clock (00 512 fs, 01 384 fs, 10
//           256 fs), 3:1 input format (000 IIS), 0 DC filter
//   STATUS, bit 7 = 1: 6 output gain, 5 input gain, 4 ADC polarity, 3 DAC
//           polarity, 2 double speed, 1 ADC power, 0 DAC power
//   DATA0:  00 vvvvvv volume, 01 bbbbtt bass boost and treble, 10 pddmxx
//           peak position, de-emphasis, mute (bit 2), filter mode, 110 aaa
//           extended address, 111 ddddd extended data (mixer gains, the
//           microphone sensitivity and mixer mode, AGC and input gain)
// The volume is the data sheet's attenuation: 0 and 1 give 0 dB, 2 to 51
// 1 dB more for each step (−50 dB at 51), 52 to 61 1.5 dB more for each
// (−65 dB at 61), 62 and 63 silence.
//
// Output: the samples the IIS sends, paired into stereo frames, reach the
// output at the frame rate of the interface while the DAC is powered, the
// codec is out of reset and not muted, scaled by the volume (bit-exact at
// 0 dB); otherwise the frames are silent.  Frames come when the interface
// works off its slots; with an output listener the codec looks at the
// interface every chunk period (about 10 ms) so that the host gets them in
// time, and at no other time.
//
// Readings chosen where the data sheet leaves it to the board: at power-on
// (and at board reset) the codec is out of reset with the 512 fs system
// clock, IIS input format, volume 0 dB, no mute, both converters off.  A
// reset (STATUS bit 6) sets the DATA0 registers back to those values.  The
// ADC records silence: there is no microphone or line input.
//
// Not modelled (the settings are kept, logged when they would change the
// sound): bass boost, treble, de-emphasis, the filter modes, double speed,
// the gain switches, polarities, the DC filter, the mixer, AGC, DATA1 (the
// peak level read-back), and any format other than IIS.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/timing.h"
#include "soc/gpio.h"
#include "soc/iis.h"

namespace emu {

class Uda1341ts : public IisDevice {
public:
    // The codec's L3 device address, bits 7:2 of its address bytes.
    static constexpr std::uint8_t kL3Address = 0x05;
    // How often the codec looks at the interface while output is taken.
    static constexpr VirtualTime kChunk = milliseconds(10);

    // Frames as they leave the codec: left, right, left, ... `count` frames
    // at `rate` frames per second.
    using OutputListener = std::function<void(const std::int16_t* samples, std::size_t count, double rate)>;
    // Where the firmware is, for the log.
    using Locator = std::function<std::string()>;

    Uda1341ts(Gpio& gpio, Timing& timing, Iis& iis, Log& log, Locator locator);
    // Power-on state (the board's reset).
    void reset();

    // IisDevice: samples from the interface, silence to it.
    void transmit(const std::int16_t* slots, std::size_t count, bool firstLeft) override;
    std::int16_t receive(bool) override { return 0; }

    // The registers as set over L3.
    std::uint8_t volume() const { return volume_; }  // DATA0 volume, 0 loudest to 63
    // Attenuation in dB of the volume register; nothing for silence.
    static std::optional<double> attenuationDb(std::uint8_t volume);
    bool muted() const { return mute_; }
    bool inReset() const { return (status0_ >> 6) & 1; }
    bool dacPowered() const { return status1_ & 1; }
    bool adcPowered() const { return (status1_ >> 1) & 1; }
    std::uint8_t status0() const { return status0_; }
    std::uint8_t status1() const { return status1_; }
    std::uint8_t extended(int reg) const { return extended_[reg & 7]; }
    // System clock in multiples of fs (512, 384 or 256).
    int systemClockFs() const;
    // Bytes the codec took over L3 since reset (address and data).
    std::uint64_t bytesReceived() const { return bytes_; }

    // Output.  A listener gets every frame from now on, until removed (by
    // the id given); while any is set the codec brings the interface up to
    // date every kChunk.
    int addOutputListener(OutputListener listener);
    void removeOutputListener(int id);
    // Brings the output up to date with the interface.
    void update() { iis_.update(); }
    // Frames output since reset, and the virtual time of the last batch that
    // held a non-silent one (nothing before any).
    std::uint64_t framesOut() const { return framesOut_; }
    std::optional<VirtualTime> lastSound() const { return lastSound_; }

private:
    struct Lines {
        bool mode = true, clock = true, data = false;
    };
    void onPorts();
    void modeChanged(bool level);
    void clockChanged(bool level);
    void dataChanged();
    void byteReceived(std::uint8_t byte, bool dataByte);
    void statusByte(std::uint8_t byte);
    void data0Byte(std::uint8_t byte);
    void resetData0();
    void guestError(const std::string& what);
    // The gain applied now, in 1/65536 (0 for silence).
    std::int32_t gain() const;
    void checkFormat();

    Gpio& gpio_;
    Timing& timing_;
    Iis& iis_;
    Log& log_;
    Locator locator_;

    // L3 decoder.
    bool driven_ = false;
    Lines lines_;
    VirtualTime modeAt_ = 0, clockAt_ = 0, dataAt_ = 0;
    std::optional<VirtualTime> lastRise_;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    bool bitBad_ = false;  // a bit of the byte broke the timing
    std::optional<std::uint8_t> pendingAddress_;
    std::optional<std::uint8_t> type_;  // the selected transfer type, while addressed
    bool addressed_ = false;            // an address byte came (for this device or another)
    std::uint64_t bytes_ = 0;

    // Registers.
    std::uint8_t status0_ = 0, status1_ = 0;
    std::uint8_t volume_ = 0;
    std::uint8_t bassTreble_ = 0;
    std::uint8_t modeByte_ = 0;  // DATA0 10xxxxxx, without its prefix
    bool mute_ = false;
    std::array<std::uint8_t, 8> extended_{};
    std::optional<std::uint8_t> extendedAddress_;

    // Output.
    std::optional<std::int16_t> halfFrame_;  // a left slot waiting for its right one
    std::vector<std::int16_t> frames_;
    std::vector<std::pair<int, OutputListener>> listeners_;
    int nextListener_ = 0;
    Event chunk_;
    std::uint64_t framesOut_ = 0;
    std::optional<VirtualTime> lastSound_;
};

}  // namespace emu
