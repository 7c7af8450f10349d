/*
 * Splits register accesses between two DmaChannel objects, which do the transfers. The offset
 * selects the channel, and its remainder modulo the stride the register within it; an access that
 * is not 4 bytes wide is first reported to the bus. The pacing rule given to each channel at
 * construction leads back here, where the setup is compared with the modelled pattern.
 */
#include "zdma.h"

namespace emu {

namespace {

// The software-started memory-to-memory block transfer the firmware uses
// (ZDICNT 31:24).
constexpr std::uint32_t kModelledMode = 0x24;
// ZDIDES 31:30 as the firmware writes them.
constexpr std::uint32_t kModelledOption = 2;

const char* const kChannelNames[2] = {"ZDMA0", "ZDMA1"};

}  // namespace

// wiring() reads bus_, so bus_ must stay declared before channels_: members are initialised in
// declaration order.
Zdma::Zdma(Bus& bus, Timing& timing, AddressSpace& memory, std::array<InterruptLine, 2> lines)
    : bus_(bus),
      channels_{DmaChannel(wiring(0, timing, memory, lines[0])), DmaChannel(wiring(1, timing, memory, lines[1]))} {}

DmaChannel::Wiring Zdma::wiring(int n, Timing& timing, AddressSpace& memory, InterruptLine line) {
    // Captures this, so the rule holds only while this Zdma stays at its address.
    auto rule = [this](const DmaChannel::Setup& setup) { return pacing(setup); };
    return {kChannelNames[n], *this, bus_, timing, memory, line, kCyclesPerUnit, rule};
}

// Neither check rejects a setup: one setup can cause both reports, and the result is still Block.
DmaChannel::Pacing Zdma::pacing(const DmaChannel::Setup& setup) {
    if (setup.mode != kModelledMode)
        bus_.unimplemented(*this, "ZDICNT request source, handshake and transfer mode other than 0x24 (bits 31:24)");
    if (setup.destinationBits != kModelledOption)
        bus_.unimplemented(*this, "ZDIDES options other than 10 (bits 31:30)");
    return DmaChannel::Pacing::Block;
}

void Zdma::reset() {
    for (auto& c : channels_) c.reset();
}

std::uint32_t Zdma::read(std::uint32_t offset, unsigned size) {
    if (size != 4) [[unlikely]]
        return narrowRead(offset);
    // For example, offset 0x2c is past the 0x20 stride, so it reaches channel 1 as 0x0c, its
    // ZDICNT.
    return channelAt(offset).read(offset % kChannelStride);
}

// A narrow access is logged, then served as a word's: out of line, so that
// the word's path keeps nothing across the log.
std::uint32_t Zdma::narrowRead(std::uint32_t offset) {
    bus_.guestError(*this, "register read narrower than a word");
    return channelAt(offset).read(offset % kChannelStride);
}

std::uint32_t Zdma::peek(std::uint32_t offset) const {
    // Without the range check channelAt would take an offset beyond kSize for channel 1.
    return offset < kSize ? channelAt(offset).peek(offset % kChannelStride) : 0;
}

VirtualTime Zdma::pollHoldsUntil(std::uint32_t offset, std::uint32_t mask) {
    return offset < kSize ? channelAt(offset).pollHoldsUntil(offset % kChannelStride, mask) : 0;
}

void Zdma::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (size != 4) [[unlikely]]
        return narrowWrite(offset, value);
    channelAt(offset).write(offset % kChannelStride, value);
}

void Zdma::narrowWrite(std::uint32_t offset, std::uint32_t value) {
    bus_.guestError(*this, "register write narrower than a word");
    channelAt(offset).write(offset % kChannelStride, value);
}

}  // namespace emu
