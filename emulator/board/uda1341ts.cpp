/*
 * Decodes a three-wire control bus from port levels into codec registers, and scales the samples
 * of the IIS interface by the gain those registers give. Port writes run through onPorts to the
 * edge handlers, which build bytes and pass them to byteReceived, and from there to the register
 * decoders. Samples come in through transmit, which pairs them into frames and hands them to the
 * listeners. The two paths meet in the registers, so byteReceived brings the interface up to date
 * before a setting changes.
 */
#include "uda1341ts.h"

#include <cmath>

namespace emu {

namespace {

// The codec's L3 pins on the chip's ports.
constexpr int kModePin = 4;   // PB4
constexpr int kClockPin = 5;  // PB5
constexpr int kDataPin = 9;   // PA9

// L3 timing of the data sheet (ns).
constexpr VirtualTime kClockHigh = 250 * kPicosPerNano;
constexpr VirtualTime kClockLow = 250 * kPicosPerNano;
constexpr VirtualTime kSetUp = 190 * kPicosPerNano;     // L3MODE and L3DATA before a rising edge
constexpr VirtualTime kModeHold = 190 * kPicosPerNano;  // L3MODE after the last rising edge
constexpr VirtualTime kDataHold = 30 * kPicosPerNano;

// Address-byte transfer types.
constexpr std::uint8_t kData0 = 0;
constexpr std::uint8_t kData1 = 1;
constexpr std::uint8_t kStatus = 2;

// STATUS power-on values: 512 fs, IIS, DC filter off; the second register
// with both converters off.
constexpr std::uint8_t kStatus0PowerOn = 0x00;
constexpr std::uint8_t kStatus1PowerOn = 0x80;

// Rounds down to whole nanoseconds, so a phase of 249.9 ns is reported as 249 ns.
std::string nanoseconds(VirtualTime t) { return std::to_string(t / kPicosPerNano) + " ns"; }

}  // namespace

Uda1341ts::Uda1341ts(Gpio& gpio, Timing& timing, Iis& iis, Log& log, Locator locator)
    : gpio_(gpio), timing_(timing), iis_(iis), log_(log), locator_(std::move(locator)) {
    // This callback and the one below capture this, so the codec has to stay at its address for as
    // long as they can be called.
    gpio_.addOutputListener([this](Port port, std::uint32_t) {
        if (port == Port::A || port == Port::B) onPorts();
    });
    chunk_.name = "codec output chunk";
    // The event renews itself only while someone listens; addOutputListener starts the chain again
    // after it has stopped.
    chunk_.callback = [this](VirtualTime) {
        iis_.update();
        if (!listeners_.empty()) timing_.schedule(chunk_, kChunk);
    };
    iis_.setDevice(this);
    reset();
}

void Uda1341ts::reset() {
    // Makes the next port write a fresh start, so that its levels are not compared with those from
    // before the reset.
    driven_ = false;
    bits_ = 0;
    pendingAddress_.reset();
    type_.reset();
    addressed_ = false;
    lastRise_.reset();
    status0_ = kStatus0PowerOn;
    status1_ = kStatus1PowerOn;
    resetData0();
    halfFrame_.reset();
}

// Leaves both STATUS registers and the L3 decoder alone, so a STATUS byte that asks for a reset
// stays in force itself.
void Uda1341ts::resetData0() {
    volume_ = 0;
    bassTreble_ = 0;
    modeByte_ = 0;
    mute_ = false;
    extended_ = {};
    extendedAddress_.reset();
}

void Uda1341ts::guestError(const std::string& what) {
    log_.once(LogKind::GuestError, "uda1341ts: " + what + " (from " + locator_() + ")");
}

// --- L3 -------------------------------------------------------------------

void Uda1341ts::onPorts() {
    const bool outputs = gpio_.mode(Port::B, kModePin) == PinMode::Output &&
                         gpio_.mode(Port::B, kClockPin) == PinMode::Output &&
                         gpio_.mode(Port::A, kDataPin) == PinMode::Output;
    const Lines now{gpio_.level(Port::B, kModePin), gpio_.level(Port::B, kClockPin), gpio_.level(Port::A, kDataPin)};
    if (!outputs || !driven_) {
        // The bus starts (or stops) here: levels, not edges.
        driven_ = outputs;
        lines_ = now;
        bits_ = 0;
        // Set-up and clock times count from here, so a clock edge that follows too soon after the
        // pins become outputs is still caught.
        modeAt_ = clockAt_ = dataAt_ = timing_.now();
        lastRise_.reset();
        return;
    }
    if (now.mode != lines_.mode && now.clock != lines_.clock)
        guestError("L3MODE and L3CLOCK changed together: the mode change is taken first");
    if (now.data != lines_.data) {
        lines_.data = now.data;
        dataChanged();
    }
    // Mode goes before the clock, so a clock rise in the same write sees the new mode with a
    // set-up of 0 ns, and its byte is dropped.
    if (now.mode != lines_.mode) {
        lines_.mode = now.mode;
        modeChanged(now.mode);
    }
    if (now.clock != lines_.clock) {
        lines_.clock = now.clock;
        clockChanged(now.clock);
    }
}

void Uda1341ts::dataChanged() {
    const VirtualTime t = timing_.now();
    // Only the high phase is checked: once the clock is low, a data change prepares the next bit.
    if (lines_.clock && lastRise_ && t - *lastRise_ < kDataHold)
        guestError("L3DATA held " + nanoseconds(t - *lastRise_) + " after the rising L3CLOCK edge (30 ns at least)");
    dataAt_ = t;
}

void Uda1341ts::modeChanged(bool level) {
    const VirtualTime t = timing_.now();
    if (!lines_.clock) guestError("L3MODE changed while L3CLOCK is low");
    if (lastRise_ && t - *lastRise_ < kModeHold)
        guestError("L3MODE held " + nanoseconds(t - *lastRise_) + " after the last L3CLOCK edge (190 ns at least)");
    if (bits_ != 0) guestError("an L3 byte cut short by L3MODE after " + std::to_string(bits_) + " bits");
    bits_ = 0;
    modeAt_ = t;
    // With no last rise, the next fall of the clock is not measured as the end of a bit.
    lastRise_.reset();
    // The rise of L3MODE ends the address phase: the address takes effect.
    if (level && pendingAddress_) {
        const std::uint8_t byte = *pendingAddress_;
        pendingAddress_.reset();
        // Set for another device's address too, so that the data bytes after it are passed over
        // silently instead of being reported as unaddressed.
        addressed_ = true;
        // For example 0x16 is 000101 10: shifted right by two it gives 5, this codec, and its low
        // bits select STATUS.
        if ((byte >> 2) == kL3Address)
            type_ = byte & 3;
        else
            type_.reset();
    }
    if (!level) pendingAddress_.reset();
}

void Uda1341ts::clockChanged(bool level) {
    const VirtualTime t = timing_.now();
    // The length of the phase this edge ends: the high time on a fall, the low time on a rise.
    const VirtualTime held = t - clockAt_;
    clockAt_ = t;
    if (!level) {
        if (lastRise_ && held < kClockHigh) {
            guestError("L3CLOCK high for " + nanoseconds(held) + " (250 ns at least)");
            bitBad_ = true;
        }
        return;
    }
    if (held < kClockLow) {
        guestError("L3CLOCK low for " + nanoseconds(held) + " (250 ns at least)");
        bitBad_ = true;
    }
    if (t - dataAt_ < kSetUp) {
        guestError("L3DATA set up " + nanoseconds(t - dataAt_) + " before the rising L3CLOCK edge (190 ns at least)");
        bitBad_ = true;
    }
    if (t - modeAt_ < kSetUp) {
        guestError("L3MODE set up " + nanoseconds(t - modeAt_) + " before the rising L3CLOCK edge (190 ns at least)");
        bitBad_ = true;
    }
    lastRise_ = t;
    if (bits_ == 0) shift_ = 0;
    // The first bit lands in bit 0, so 0x16 arrives as 0, 1, 1, 0, 1, 0, 0, 0.
    shift_ |= static_cast<std::uint8_t>(lines_.data) << bits_;
    if (++bits_ < 8) return;
    bits_ = 0;
    // A bad bit is still shifted in and counted, so the byte boundaries stay in step and the loss
    // is limited to whole bytes.
    const bool bad = bitBad_;
    bitBad_ = false;
    if (!bad) byteReceived(shift_, lines_.mode);
}

void Uda1341ts::byteReceived(std::uint8_t byte, bool dataByte) {
    // Bytes for other devices count as well; those dropped for a bad bit do not get here.
    ++bytes_;
    // The slots before this byte leave with the settings they had.
    iis_.update();
    if (!dataByte) {
        // Takes effect when L3MODE rises; a second address byte in the same low phase replaces
        // this one.
        pendingAddress_ = byte;
        return;
    }
    if (!addressed_) {
        guestError("an L3 data byte with no address byte before it");
        return;
    }
    if (!type_) return;  // for another device
    switch (*type_) {
        case kStatus: statusByte(byte); return;
        case kData0: data0Byte(byte); return;
        case kData1: log_.once(LogKind::Unimplemented, "uda1341ts: DATA1 transfers (the peak level read-back)"); return;
        default: guestError("an L3 address byte with the reserved transfer type 11"); return;
    }
}

void Uda1341ts::statusByte(std::uint8_t byte) {
    if (byte & 0x80) {
        status1_ = byte;
        if (byte & 0x7c)
            log_.once(LogKind::Unimplemented, "uda1341ts: gain switches, polarities and double speed (STATUS 6:2)");
        return;
    }
    // Stored first because inReset() reads it. DATA0 bytes that come while the reset bit stays set
    // are still kept, but gain() is 0 until a STATUS byte clears the bit.
    status0_ = byte;
    if (inReset()) resetData0();
    if (byte & 1) log_.once(LogKind::Unimplemented, "uda1341ts: the DC filter (STATUS bit 0)");
    if (((byte >> 4) & 3) == 3) guestError("the reserved system clock 11 (STATUS 5:4)");
}

void Uda1341ts::data0Byte(std::uint8_t byte) {
    switch (byte >> 6) {
        case 0: volume_ = byte & 0x3f; return;
        case 1:
            bassTreble_ = byte & 0x3f;
            if (bassTreble_) log_.once(LogKind::Unimplemented, "uda1341ts: bass boost and treble (DATA0 01xxxxxx)");
            return;
        case 2:
            modeByte_ = byte & 0x3f;
            mute_ = (byte >> 2) & 1;
            if (byte & 0x3b)
                log_.once(LogKind::Unimplemented,
                          "uda1341ts: peak position, de-emphasis and filter modes (DATA0 10xxxxxx)");
            return;
        default: break;
    }
    // The top two bits are 11 here, and bit 5 tells address from data: 0xc2 and then 0xe5 put 5
    // into extended register 2. The address stays selected for further data bytes until another
    // replaces it or the registers are reset.
    if ((byte & 0xe0) == 0xc0) {
        extendedAddress_ = byte & 7;
        return;
    }
    if (!extendedAddress_) {
        guestError("extended data with no extended address before it (DATA0 111xxxxx)");
        return;
    }
    extended_[*extendedAddress_] = byte & 0x1f;
}

int Uda1341ts::systemClockFs() const {
    switch ((status0_ >> 4) & 3) {
        case 0: return 512;
        case 1: return 384;
        // The reserved setting 11 also counts as 256 fs.
        default: return 256;
    }
}

// --- Output ---------------------------------------------------------------

std::optional<double> Uda1341ts::attenuationDb(std::uint8_t volume) {
    volume &= 0x3f;
    if (volume <= 1) return 0.0;
    if (volume <= 51) return -static_cast<double>(volume - 1);
    // Volume 54 gives -50 - 1.5 * 3 = -54.5 dB.
    if (volume <= 61) return -50.0 - 1.5 * (volume - 51);
    return std::nullopt;
}

std::int32_t Uda1341ts::gain() const {
    if (!dacPowered() || inReset() || mute_) return 0;
    const auto db = attenuationDb(volume_);
    if (!db) return 0;
    // 65536 stands for a factor of 1. Volume 21 is -20 dB, a factor of 0.1, and gives 6554.
    return static_cast<std::int32_t>(std::lround(65536.0 * std::pow(10.0, *db / 20.0)));
}

void Uda1341ts::checkFormat() {
    const int interfaceFs = iis_.codecClockFs();
    if (systemClockFs() != interfaceFs)
        guestError("system clock of " + std::to_string(systemClockFs()) + " fs while the IIS runs at " +
                   std::to_string(interfaceFs) + " fs");
    if ((status0_ >> 1) & 7) log_.once(LogKind::Unimplemented, "uda1341ts: input formats other than IIS (STATUS 3:1)");
}

// With firstLeft false the count must be at least 1, since slots[0] is taken as a right slot. Four
// slots starting on the right, with a left one held over, give two frames: the held slot with slot
// 0, then slots 1 and 2; slot 3 waits for the next call.
void Uda1341ts::transmit(const std::int16_t* slots, std::size_t count, bool firstLeft) {
    const std::int32_t g = gain();
    // A silent output skips the check, so firmware may set the clocks in any order before it turns
    // the sound on.
    if (g != 0) checkFormat();
    frames_.clear();
    std::size_t i = 0;
    if (!firstLeft) {
        // The right slot of a frame whose left one came before.
        if (halfFrame_) frames_.insert(frames_.end(), {*halfFrame_, slots[0]});
        halfFrame_.reset();
        i = 1;
    }
    const std::size_t pairs = (count - i) / 2;
    frames_.insert(frames_.end(), slots + i, slots + i + 2 * pairs);
    i += 2 * pairs;
    if (i < count) halfFrame_ = slots[i];
    if (frames_.empty()) return;

    bool sound = false;
    for (std::int16_t& s : frames_) {
        // The added half rounds to nearest: 1000 at gain 6554 gives 100, and gain 65536 returns
        // the sample unchanged.
        s = static_cast<std::int16_t>((static_cast<std::int64_t>(s) * g + 0x8000) >> 16);
        // Tested after scaling, so muted samples, or ones too quiet to survive the volume, do not
        // count as sound.
        sound |= s != 0;
    }
    if (sound) lastSound_ = timing_.now();
    const std::size_t n = frames_.size() / 2;
    framesOut_ += n;
    const double rate = iis_.frameRate();
    // The samples lie in a buffer the next call overwrites, so a listener must copy what it keeps.
    // It must not add or remove listeners from here, as that would change the list during the
    // loop.
    for (auto& [id, l] : listeners_) l(frames_.data(), n, rate);
}

int Uda1341ts::addOutputListener(OutputListener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    // One event serves all listeners, so it is scheduled only if it is not already waiting.
    if (!chunk_.scheduled) timing_.schedule(chunk_, kChunk);
    return nextListener_++;
}

void Uda1341ts::removeOutputListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    if (listeners_.empty()) timing_.cancel(chunk_);
}

}  // namespace emu
