// The S3C44B0X's bridge DMA controller: channels BDMA0 (0x01f80000) and
// BDMA1 (0x01f80020), seven registers each, on the shared channel engine
// (soc/dma_channel.h, which describes the registers); the chip's user's
// manual, chapter "DMA".
//
// What the bridge DMA adds to the engine:
//   - Request source (BDICNT 31:30): 01, the IIS, paces the channel on the
//     interface's requests (soc/iis.h): one unit for each, the transmit FIFO
//     kept full or the receive FIFO emptied, in the direction of BDIDES
//     31:30 (01 memory to the IIS, 10 the IIS to memory).  Other sources
//     run as a software-started block transfer and are logged as not
//     modelled.
//   - A channel with the IIS as request source starts when BDICNT's enable
//     bit is set: the firmware writes no start command.  While it runs, a
//     BDICNT write that keeps the enable bit changes the mode bits only (the
//     firmware sets auto-reload and the interrupt mode after the enable);
//     one that clears it stops the channel.
//   - Units are moved when the interface works off its slots, so a register
//     read first brings the interface up to date.  The controller schedules
//     one event per channel: its next terminal count that interrupts or
//     stops it (a silent auto-reload needs none), at the MCLK cycle the
//     interface says that unit's request will come.
//
// Not modelled, and logged when used: request sources other than the IIS
// (UART0, UART1, SIO, external requests) as requests, BDICNT mode bits
// 27:26 other than 01 (one unit per request).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/address_space.h"
#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/dma_channel.h"
#include "soc/iis.h"
#include "soc/interrupt_line.h"

namespace emu {

class Bdma : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01f80000;
    static constexpr std::uint32_t kSize = 0x40;
    static constexpr std::uint32_t kChannelStride = DmaChannel::kBlockSize;

    // Register offsets within a channel's block (channel n at n * kChannelStride).
    enum Register : std::uint32_t {
        BDCON = DmaChannel::DCON,
        BDISRC = DmaChannel::DISRC,
        BDIDES = DmaChannel::DIDES,
        BDICNT = DmaChannel::DICNT,
        BDCSRC = DmaChannel::DCSRC,
        BDCDES = DmaChannel::DCDES,
        BDCCNT = DmaChannel::DCCNT,
    };

    // MCLK cycles per unit of a block transfer.
    static constexpr std::uint64_t kCyclesPerUnit = 4;

    using Status = DmaChannel::Status;

    // `lines`: the interrupt lines of BDMA0 and BDMA1.
    Bdma(Bus& bus, Timing& timing, AddressSpace& memory, Iis& iis, std::array<InterruptLine, 2> lines);

    const char* name() const override { return "bdma"; }
    void reset() override;
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    DmaChannel& channel(int n) { return *channels_[n]; }
    Status status(int n);

private:
    // A channel as the IIS sees it while the channel serves the interface.
    class IisPort : public IisDmaChannel {
    public:
        IisPort(Bdma& owner, int index);
        std::uint32_t serveIis(std::uint32_t requests) override;
        std::uint32_t requestsBeforeEnd() const override;
        void iisPaceChanged() override { scheduleEnd(); }
        bool unitsInMemory() const override;

        void attach();
        void detach();
        void scheduleEnd();

    private:
        Iis::Direction direction() const;

        Bdma& owner_;
        DmaChannel& channel_;
        bool attached_ = false;
        std::uint32_t unitsToEnd_ = 0;  // until the next terminal count
        bool silentEnd_ = false;        // that terminal count reloads without an interrupt
        Event end_;
    };

    DmaChannel::Pacing pacing(const DmaChannel::Setup& setup);
    void writeCount(int n, std::uint32_t value);

    Bus& bus_;
    Timing& timing_;
    Iis& iis_;
    std::array<std::unique_ptr<DmaChannel>, 2> channels_;
    std::array<std::unique_ptr<IisPort>, 2> ports_;
};

}  // namespace emu
