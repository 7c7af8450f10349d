// The S3C44B0X's zero-wait DMA controller: channels ZDMA0 (0x01e80000) and
// ZDMA1 (0x01e80020), seven registers each (dma_channel.h, which does the
// transfers; here ZDCON, ZDISRC, ... are its DCON, DISRC, ...).
//
// A started transfer is a software-started block transfer from memory to
// memory (Block pacing): units move one after another at kCyclesPerUnit
// MCLK cycles per unit (a read and a write on the SDRAM bus), so a byte
// transfer runs at MCLK / 4 bytes per second (16 MB/s at 64 MHz) and a word
// transfer at four times that.
//
// Simplifications, each logged once (Bus::unimplemented) when used: the
// request sources, handshake and transfer types of ZDICNT 31:24 other than
// the 0x24 pattern the firmware writes (they are run as that one), and
// option bits of ZDIDES 31:30 other than 10 (they do not change the
// transfer).
#pragma once

#include <array>
#include <cstdint>

#include "core/address_space.h"
#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/dma_channel.h"
#include "soc/interrupt_line.h"

namespace emu {

class Zdma : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01e80000;
    static constexpr std::uint32_t kSize = 0x40;
    static constexpr std::uint32_t kChannelStride = DmaChannel::kBlockSize;

    // Register offsets within a channel's block (channel n at n * kChannelStride).
    enum Register : std::uint32_t {
        ZDCON = DmaChannel::DCON,
        ZDISRC = DmaChannel::DISRC,
        ZDIDES = DmaChannel::DIDES,
        ZDICNT = DmaChannel::DICNT,
        ZDCSRC = DmaChannel::DCSRC,
        ZDCDES = DmaChannel::DCDES,
        ZDCCNT = DmaChannel::DCCNT,
    };

    // MCLK cycles to move one unit, whatever its size.
    static constexpr std::uint64_t kCyclesPerUnit = 4;

    using Status = DmaChannel::Status;

    // `lines`: the interrupt lines of ZDMA0 and ZDMA1.
    Zdma(Bus& bus, Timing& timing, AddressSpace& memory, std::array<InterruptLine, 2> lines);

    const char* name() const override { return "zdma"; }
    void reset() override;
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;
    // A running transfer's current count reads non-zero until its end.
    VirtualTime pollHoldsUntil(std::uint32_t offset, std::uint32_t mask) override;

    DmaChannel& channel(int n) { return channels_[n]; }
    Status status(int n) { return channels_[n].status(); }
    bool interruptRequested(int n) const { return channels_[n].interruptRequested(); }
    void acknowledgeInterrupt(int n) { channels_[n].acknowledgeInterrupt(); }

private:
    DmaChannel::Wiring wiring(int n, Timing& timing, AddressSpace& memory, InterruptLine line);
    // The channel of a register `offset` within kSize (a choice, not an
    // index scaled by the channel's size).
    DmaChannel& channelAt(std::uint32_t offset) { return offset < kChannelStride ? channels_[0] : channels_[1]; }
    const DmaChannel& channelAt(std::uint32_t offset) const {
        return offset < kChannelStride ? channels_[0] : channels_[1];
    }
    DmaChannel::Pacing pacing(const DmaChannel::Setup& setup);
    [[gnu::cold, gnu::noinline]] std::uint32_t narrowRead(std::uint32_t offset);
    [[gnu::cold, gnu::noinline]] void narrowWrite(std::uint32_t offset, std::uint32_t value);

    Bus& bus_;
    // In the model itself: a register access reaches its channel without a
    // pointer more to follow.
    std::array<DmaChannel, 2> channels_;
};

}  // namespace emu
