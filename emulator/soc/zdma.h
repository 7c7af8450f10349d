// The S3C44B0X's zero-wait DMA controller: channels ZDMA0 (0x01e80000) and
// ZDMA1 (0x01e80020), seven registers each.
//
// Modelled, per channel:
//   ZDISRC  31:30 data size (00 byte, 01 half-word, 10 word), 29:28 address
//           step (01 increment, 10 decrement, 11 fixed), 27:0 address
//   ZDIDES  31:30 transfer option bits (kept, see below), 29:28 step, 27:0
//   ZDICNT  31:24 transfer mode bits (kept, see below), 23:22 interrupt
//           (00 none, 11 at terminal count), 21 auto-reload, 20 enable,
//           19:0 byte count
//   ZDCON   1:0 command (01 start; reads 00), 5:4 status (read only:
//           00 ready, 01 running, 10 terminal count reached)
//   ZDCSRC, ZDCDES, ZDCCNT  the current source, destination and remaining
//           byte count (bits 19:0; the upper bits read 0), loaded from the
//           initial registers by the start command.
//
// A started transfer is a software-started block transfer from memory to
// memory: units are moved one after another, in order, at kCyclesPerUnit
// MCLK cycles per unit (a read and a write on the SDRAM bus), so a byte
// transfer runs at MCLK / 4 bytes per second (16 MB/s at 64 MHz) and a word
// transfer at four times that.  The units due by the current virtual time are
// moved when the channel is next looked at (a register read, the end of the
// transfer), so a poll of ZDCCNT or ZDCSRC sees the transfer progress.
// Moving unit by unit in order gives the chip's overlap behaviour: an
// ascending copy to a lower address and a descending copy to a higher one
// read every source unit before it is overwritten.  At terminal count the
// channel clears its enable bit and, when ZDICNT's interrupt field is 11,
// raises its interrupt request.
//
// Simplifications, each logged once (Bus::unimplemented) when used: the
// request sources, handshake and transfer types of ZDICNT 31:24 other than
// the 0x24 pattern the firmware writes, option bits of ZDIDES 31:30 other
// than 10, auto-reload, the pause and cancel commands, and transfers that
// touch anything but RAM (I/O addresses are not read or written).  Unmodelled
// mode bits do not change how the transfer runs.  The processor is not
// slowed down by the DMA's bus cycles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"

namespace emu {

class Zdma : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01e80000;
    static constexpr std::uint32_t kSize = 0x40;
    static constexpr std::uint32_t kChannelStride = 0x20;

    // Register offsets within a channel's block (channel n at n * kChannelStride).
    enum Register : std::uint32_t {
        ZDCON = 0x00,
        ZDISRC = 0x04,
        ZDIDES = 0x08,
        ZDICNT = 0x0c,
        ZDCSRC = 0x10,
        ZDCDES = 0x14,
        ZDCCNT = 0x18,
    };

    // MCLK cycles to move one unit, whatever its size.
    static constexpr std::uint64_t kCyclesPerUnit = 4;

    // RAM as the DMA sees it: a pointer to `length` bytes at `address`, or
    // nullptr when they are not all RAM.
    using Memory = std::function<std::uint8_t*(std::uint32_t address, std::uint32_t length)>;

    enum class Status { Ready, Running, TerminalCount };

    // `lines`: the interrupt lines of ZDMA0 and ZDMA1.
    Zdma(Bus& bus, Timing& timing, Memory memory, std::array<InterruptLine, 2> lines);

    const char* name() const override { return "zdma"; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    // A running transfer\'s current count reads non-zero until its end.
    bool pollHolds(std::uint32_t offset, std::uint32_t mask) override;

    Status status(int channel);
    // The channel's interrupt request: raised at terminal count when its
    // interrupt field asks for it, lowered by acknowledgeInterrupt() or by the
    // next start.
    bool interruptRequested(int channel) const { return channels_[channel].interrupt; }
    void acknowledgeInterrupt(int channel) { channels_[channel].interrupt = false; }

private:
    struct Endpoint {
        std::uint32_t address = 0;  // bits 27:0
        std::uint32_t step = 0;     // bits 29:28
        std::uint32_t option = 0;   // bits 31:30
    };
    struct Channel {
        Endpoint source;
        Endpoint destination;
        std::uint32_t count = 0;    // ZDICNT 19:0
        std::uint32_t control = 0;  // ZDICNT 31:20
        // The running transfer, decoded at start.
        std::uint32_t unitSize = 1;
        std::uint32_t currentSource = 0;
        std::uint32_t currentDestination = 0;
        std::uint32_t remaining = 0;  // bytes
        std::uint32_t unitsTotal = 0;
        std::uint32_t unitsMoved = 0;
        VirtualTime start = 0;
        Status status = Status::Ready;
        bool interrupt = false;
        Event done;
    };

    std::uint32_t readRegister(Channel& c, std::uint32_t reg);
    void writeRegister(Channel& c, int index, std::uint32_t reg, std::uint32_t value);
    void startTransfer(Channel& c, int index);
    // Moves the units due by now; finishes the transfer when all are moved.
    void catchUp(Channel& c, int index);
    void moveUnits(Channel& c, std::uint32_t units);
    std::uint8_t* span(std::uint32_t address, std::int32_t step, std::uint32_t unit, std::uint32_t units);
    void finish(Channel& c, int index);
    VirtualTime unitTime() const;
    std::int32_t stride(std::uint32_t step, std::uint32_t unit) const;

    Bus& bus_;
    Timing& timing_;
    Memory memory_;
    std::array<Channel, 2> channels_;
    std::array<InterruptLine, 2> lines_;
};

}  // namespace emu
