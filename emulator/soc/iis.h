// The S3C44B0X's IIS bus interface (0x01d18000); the chip's user's manual,
// chapter "IIS-bus interface".
//
// The interface moves 16-bit channel samples between two FIFOs of 8
// half-words and the device on the bus (the board's codec), one channel slot
// after another, left then right.  Its frame rate (LRCK) comes from MCLK:
//
//     codec clock = MCLK / (prescaler A + 1)          IISPSR 7:4
//     frame rate  = codec clock / 256 (or 384)        IISMOD bit 2
//
// so a slot lasts (A + 1) × 128 (or 192) MCLK cycles; with the firmware's
// IISPSR 0x77 at 64 MHz that is 8 MHz / 256 = 31250 frames per second.
//
// Registers:
//   IISCON  0 interface enable, 1 prescaler enable, 4 receive DMA request,
//           5 transmit DMA request; 6 receive FIFO ready (not empty) and 7
//           transmit FIFO ready (not full) read only
//   IISMOD  8 master/slave, 7:6 mode (00 none, 01 receive, 10 transmit, 11
//           both), 4 format, 3 16-bit, 2 codec clock 256/384 fs, 1:0 bit
//           clock (00 16 fs, 01 32 fs, 10 48 fs); kept, the mode and the
//           codec clock decoded
//   IISPSR  7:4 prescaler A, 3:0 prescaler B
//   IISFCON 3:0 receive FIFO count and 7:4 transmit FIFO count (read only),
//           8 receive FIFO enable, 9 transmit FIFO enable, 10 receive FIFO
//           served by DMA, 11 transmit FIFO served by DMA
//   IISFIF  one FIFO entry: a write pushes its low 16 bits into the
//           transmit FIFO, a read pops the receive FIFO
//
// While the interface is enabled with its prescaler on, it takes one entry
// of the transmit FIFO at the start of every slot (in a transmit mode) and
// pushes the codec's sample of the slot into the receive FIFO (in a receive
// mode); the first slot starts one slot after the enable.  Nothing is done
// per slot as time passes: the slots due are worked off whenever the
// interface is looked at (a register access, a DMA channel's event, the
// host taking the codec's output), so a poll of IISFCON sees the counts move
// and a running interface costs no scheduler events of its own.  What its
// DMA does must not depend on whether anything listens to the codec: a
// channel whose units are not all in memory (a unit from where nothing
// answers is a guest error) is looked at every kStretch slots at the latest,
// by an event of the interface that does not stop the core; one whose units
// all are moves nothing but samples, which whoever wants them takes.
//
// DMA: with IISCON bit 5 (or 4) set, a transmit (receive) mode and the FIFO
// given to DMA, the interface requests a unit whenever the transmit FIFO has
// room (the receive FIFO holds an entry) and the attached channel answers at
// once: it keeps the transmit FIFO full, so its k-th unit after the first
// eight goes at the start of the k-th slot.  A channel asks when its next
// requests will come (cycleOfRequest) to schedule its own event.
//
// Readings chosen where the manual is silent: an empty transmit FIFO sends
// 0 in the slot; a push into a full FIFO is lost: a guest error for the
// processor's writes; on the receive side the lost samples are counted as
// overruns, a guest error when the FIFO is given to DMA (a recording whose
// channel gets no requests, reported rather than left to hang) and not when
// the processor reads it (a polled interface in both directions that only
// plays overflows it as the chip does); stopping the interface keeps both
// FIFOs and the slot phase, so continuing resumes with the next channel of
// the frame.
//
// Not modelled, and logged when used: slave mode, the MSB-justified format,
// 8-bit channels, the 384 fs codec clock only as a rate (the codec must
// agree), prescaler B differing from A, and the FIFO enable bits only as
// gates (a disabled FIFO neither fills nor empties).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"

namespace emu {

// The device on the IIS bus: the codec that takes the samples sent and gives
// those it records, slot by slot.
class IisDevice {
public:
    virtual ~IisDevice() = default;
    // `count` channel slots sent, in order; the first is a left-channel slot
    // when `firstLeft`.  Called when the interface works off its due slots.
    virtual void transmit(const std::int16_t* slots, std::size_t count, bool firstLeft) = 0;
    // The sample the device sends in one slot of a receive mode.
    virtual std::int16_t receive(bool left) = 0;
};

// A DMA channel with the IIS as its request source.
class IisDmaChannel {
public:
    virtual ~IisDmaChannel() = default;
    // Serves up to `requests` requests of the interface (one unit each,
    // through IISFIF); returns how many it served.
    virtual std::uint32_t serveIis(std::uint32_t requests) = 0;
    // How many requests it serves before the one whose unit reaches a
    // terminal count the firmware sees (an interrupt, or the channel
    // stopping); requests up to there may be asked for all at once.
    virtual std::uint32_t requestsBeforeEnd() const = 0;
    // The interface's pace changed (started, stopped, another rate): the
    // channel asks cycleOfRequest again.
    virtual void iisPaceChanged() = 0;
    // Whether the memory side of every unit it will move lies in memory, so
    // that moving them has no effect but the samples themselves.
    virtual bool unitsInMemory() const = 0;
};

class Iis : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01d18000;
    static constexpr std::uint32_t kSize = 0x14;
    static constexpr std::size_t kFifoDepth = 8;
    // Slots worked off at a time, and at most between two looks at a
    // channel whose units are not all in memory.
    static constexpr std::uint64_t kStretch = 4096;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        IISCON = 0x00,
        IISMOD = 0x04,
        IISPSR = 0x08,
        IISFCON = 0x0c,
        IISFIF = 0x10,
    };

    enum class Direction { Transmit, Receive };

    Iis(Bus& bus, Timing& timing);

    const char* name() const override { return "iis"; }
    void reset() override;
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    // The registers as the last update left them (IISFIF: the receive
    // FIFO's front entry, not popped).
    std::uint32_t peek(std::uint32_t offset) const override;

    void setDevice(IisDevice* device) { device_ = device; }
    // A channel attaches while it runs with the IIS as request source.
    void attachDma(Direction direction, IisDmaChannel* channel);
    void detachDma(IisDmaChannel* channel);

    // Works off the slots due by now.
    void update();
    // The MCLK cycle at which the k-th request from now on (k ≥ 1) of the
    // channel's direction is served, if the interface goes on as it is;
    // nothing when it will not come.
    std::optional<std::uint64_t> cycleOfRequest(Direction direction, std::uint64_t k);

    bool running() const;
    // The codec clock in multiples of the frame rate (256 or 384 fs).
    int codecClockFs() const;
    // Frames (stereo pairs) per second at the current MCLK and settings.
    double frameRate() const;
    std::size_t transmitCount() const { return tx_.size(); }
    std::size_t receiveCount() const { return rx_.size(); }
    // Samples the codec sent into a full receive FIFO since reset.
    std::uint64_t overruns() const { return overruns_; }

private:
    // A FIFO of 8 half-words.
    class Fifo {
    public:
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        bool full() const { return size_ == kFifoDepth; }
        void push(std::int16_t v) {
            data_[(head_ + size_) % kFifoDepth] = v;
            ++size_;
        }
        std::int16_t front() const { return data_[head_]; }
        std::int16_t pop() {
            std::int16_t v = data_[head_];
            head_ = (head_ + 1) % kFifoDepth;
            --size_;
            return v;
        }
        void clear() { head_ = size_ = 0; }

    private:
        std::array<std::int16_t, kFifoDepth> data_{};
        std::size_t head_ = 0;
        std::size_t size_ = 0;
    };

    bool transmitting() const;
    bool receiving() const;
    bool dmaServes(Direction direction) const;
    std::uint64_t cyclesPerSlot() const;
    std::uint32_t readFcon() const;
    void writeControl(std::uint32_t offset, std::uint32_t value);
    // After a change that may start, stop or re-time the slots.
    void repace();
    void topUpTransmit();
    void drainReceive();
    void workOff(std::uint64_t slots);
    std::uint64_t playFromDma(std::uint64_t slots);
    std::uint64_t playRunFromDma(std::uint64_t slots, std::uint32_t requests);
    void checkSettings();
    void overrun(std::uint64_t samples);
    void scheduleCatchUp();
    bool dmaMayFault() const;

    Bus& bus_;
    Timing& timing_;
    IisDevice* device_ = nullptr;
    IisDmaChannel* txDma_ = nullptr;
    IisDmaChannel* rxDma_ = nullptr;

    // IISCON
    bool enable_ = false, prescaler_ = false, rxDmaRequest_ = false, txDmaRequest_ = false;
    std::uint32_t mod_ = 0;
    std::uint32_t psr_ = 0;
    // IISFCON 11:8
    bool rxFifoOn_ = false, txFifoOn_ = false, rxFifoDma_ = false, txFifoDma_ = false;

    Fifo tx_, rx_;
    // The slot clock: slots counted from anchorCycle_, the next one due at
    // anchorCycle_ + (slotsDone_ + 1) × slotCycles_.
    std::uint64_t anchorCycle_ = 0;
    std::uint64_t slotCycles_ = 1;
    std::uint64_t slotsDone_ = 0;
    bool nextLeft_ = true;  // the channel of the next slot
    std::uint64_t overruns_ = 0;
    bool working_ = false;  // inside update(): IISFIF accesses of the DMA do not recurse
    // While set, the DMA's IISFIF writes go here, after the FIFO's entries
    // (playFromDma's run of slots).
    std::vector<std::int16_t>* stream_ = nullptr;
    std::vector<std::int16_t> sent_;
    std::vector<std::int16_t> run_;
    Event catchUp_;
};

}  // namespace emu
