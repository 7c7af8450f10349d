// One DMA channel of the S3C44B0X, the engine of both DMA controllers: the
// zero-wait DMA (ZDMA0 and ZDMA1, 0x01e80000, zdma.h) and the bridge DMA
// (BDMA0 and BDMA1, 0x01f80000), whose channels have the same seven
// registers.  The controller that owns a channel places its registers on
// the bus and decides how its transfers are paced; the channel does the
// rest.
//
// Registers, at these offsets within the channel's block:
//   DCON   1:0 command (01 start; reads 00), 5:4 status (read only:
//          00 ready, 01 running, 10 terminal count reached)
//   DISRC  31:30 data size (00 byte, 01 half-word, 10 word), 29:28 address
//          step (01 increment, 10 decrement, 11 fixed), 27:0 address
//   DIDES  31:30 transfer direction or option bits (the controller's to
//          read), 29:28 step, 27:0 address
//   DICNT  31:24 request source, handshake and transfer mode (the
//          controller's to read), 23:22 interrupt (00 none, 11 at terminal
//          count), 21 auto-reload, 20 enable, 19:0 byte count
//   DCSRC, DCDES, DCCNT  the current source, destination and remaining byte
//          count (bits 19:0; upper bits read 0), loaded from the initial
//          registers by the start command, at once (the manual gives no
//          delay: a poll of DCCNT right after the start sees the whole
//          count); read only.
//
// Pacing, chosen by the controller's rule when a transfer starts:
//   Block      the whole count is moved from the start on, one unit after
//              another at `cyclesPerUnit` MCLK cycles each (the software-
//              started memory-to-memory transfer of ZDMA), at MCLK as it
//              is at the start (a later change of the PLL does not change
//              a running transfer's pace: simplified).  Units due by
//              the current virtual time are moved when the channel is next
//              looked at (a register access, the end event), so a poll of
//              DCCNT or DCSRC sees the transfer progress.  The end event of
//              a transfer that asks for no interrupt and does not reload
//              does not stop the core (Event::stopsCore): it runs with the
//              next event that does, before the later ones, so a device
//              that reads the destination after the end (the LCD) finds it
//              moved; a poll of the registers is answered from the schedule
//              (pollHoldsUntil).  Simplified: the core reading the
//              destination straight after the end, before it looks at the
//              channel or another device's event runs, finds the units not
//              yet moved (as it does in the middle of a transfer).
//   OnRequest  the started channel waits for the device wired to it: each
//              request() moves one unit at once (a FIFO with room asking
//              for the next sample, say).  The bus time of the unit is not
//              modelled.
// Units move in order, each read whole before it is written, so an
// ascending copy to a lower address and a descending copy to a higher one
// read every source unit before it is overwritten, as on the chip.  A run
// of units in RAM whose order does not matter (the runs do not overlap, or
// the copy moves away from the overlap) is moved by one memmove; others
// unit by unit, which keeps the pattern an overlapping copy towards its
// source leaves.
//
// Memory: every unit is read and written through the system address space
// (core/address_space.h): RAM directly, I/O registers through their models
// (a unit written to a FIFO register reaches that FIFO).  A unit from or to
// an address nothing serves is a guest error and is not moved.
//
// Terminal count: when DICNT's interrupt field is 11 the channel pulses its
// interrupt line.  With auto-reload it then reloads its current registers
// from the initial ones and goes on (a Block transfer runs again, an
// OnRequest channel waits for the next request); without, it clears its
// enable bit and reports terminal count.
//
// A channel running on requests takes a DICNT write that keeps its enable
// bit as new mode bits (auto-reload, interrupt), its count running on; one
// that clears the bit stops it.
//
// Guest errors (logged under the controller's name): a start while running
// or without the enable bit, a reserved data size (bytes are moved) or
// address step (the address stays fixed), a count that is not a multiple of
// the unit, a source or destination address not aligned to the unit (a
// half-word from an odd address: the chip's bus does not move it as the
// address says; the model moves the bytes from the address as given), a
// set-up change while running, writes to the current registers.
// Not modelled: the pause and cancel commands (logged).  The core is not
// slowed down by the DMA's bus cycles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/address_space.h"
#include "core/bus.h"
#include "core/divider.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"

namespace emu {

class DmaChannel {
public:
    // Register offsets within a channel's block.
    enum Register : std::uint32_t {
        DCON = 0x00,
        DISRC = 0x04,
        DIDES = 0x08,
        DICNT = 0x0c,
        DCSRC = 0x10,
        DCDES = 0x14,
        DCCNT = 0x18,
    };
    static constexpr std::uint32_t kBlockSize = 0x20;
    static constexpr std::uint32_t kCountMask = 0x000fffff;    // DICNT, DCCNT 19:0
    static constexpr std::uint32_t kAddressMask = 0x0fffffff;  // DISRC, DIDES 27:0
    static constexpr std::uint32_t kStepShift = 28;            // DISRC, DIDES 29:28
    static constexpr std::uint32_t kBitsShift = 30;            // DISRC, DIDES 31:30

    enum class Status { Ready, Running, TerminalCount };
    enum class Pacing { Block, OnRequest };

    // DICNT 31:20, decoded when written.
    struct Control {
        std::uint32_t mode = 0;       // 31:24, the controller's to read
        std::uint32_t interrupt = 0;  // 23:22: 00 none, 11 at terminal count
        bool autoReload = false;      // 21
        bool enable = false;          // 20
        static constexpr std::uint32_t kEnable = 1u << 20;
        static constexpr std::uint32_t kAutoReload = 1u << 21;
        static constexpr std::uint32_t kInterruptShift = 22;
        static constexpr std::uint32_t kModeShift = 24;
        // Field by field: a whole new Control copied in would be read back
        // as wider words than its fields were stored as, which the host
        // does not forward from its store buffer.
        void decode(std::uint32_t dicnt) {
            mode = dicnt >> kModeShift;
            interrupt = (dicnt >> kInterruptShift) & 3;
            autoReload = (dicnt & kAutoReload) != 0;
            enable = (dicnt & kEnable) != 0;
        }
        std::uint32_t packed() const {
            return mode << kModeShift | interrupt << kInterruptShift | (autoReload ? kAutoReload : 0) |
                   (enable ? kEnable : 0);
        }
    };
    static constexpr std::uint32_t kInterruptAtTerminalCount = 3;

    // What the controller reads of a transfer's set-up at its start to
    // choose its pacing (and to log the modes it does not model).
    struct Setup {
        std::uint32_t mode;             // DICNT 31:24
        std::uint32_t destinationBits;  // DIDES 31:30
    };
    using PacingRule = std::function<Pacing(const Setup& setup)>;

    struct Wiring {
        const char* name;   // "ZDMA0": for the log
        Peripheral& owner;  // the controller, whose name heads log entries
        Bus& bus;           // the log's guest-error and unimplemented headings
        Timing& timing;
        AddressSpace& memory;  // what the units are read from and written to
        InterruptLine line;
        std::uint64_t cyclesPerUnit;  // Block pacing
        PacingRule pacing;
    };

    explicit DmaChannel(Wiring wiring);
    DmaChannel(const DmaChannel&) = delete;
    DmaChannel& operator=(const DmaChannel&) = delete;

    // The chip's reset: every register 0, no transfer, no request.
    void reset();
    // Register I/O at `reg` (a Register).  Reads of DCSRC, DCDES, DCCNT and
    // DCON see the units due by now.  Inline: the firmware's copies make
    // some eight accesses each, most of them to a channel at rest.
    // The paths that catch up or log are left by tail calls, so that the
    // inline ones keep no registers across a call.
    std::uint32_t read(std::uint32_t reg) {
        if (catchesUp()) return readRunning(reg);
        return registerValue(reg);
    }
    void write(std::uint32_t reg, std::uint32_t value) {
        if (status_ != Status::Running) {  // the set-up of a channel at rest
            switch (reg) {
                case DISRC: return unpack(source_, value);
                case DIDES: return unpack(destination_, value);
                case DICNT: return setCount(value);
                default: break;
            }
        }
        writeRegister(reg, value);
    }
    // What read() would return, without moving anything.
    std::uint32_t peek(std::uint32_t reg) const;
    // Peripheral::pollHoldsUntil for a register of this channel: a Block
    // transfer's DCCNT reads non-zero until the time of its end.
    VirtualTime pollHoldsUntil(std::uint32_t reg, std::uint32_t mask) const;

    Status status();
    // DICNT 31:20 as last written (the enable bit cleared at a terminal
    // count that stops the channel).
    const Control& control() const { return control_; }
    // The device wired to an OnRequest channel asks for one unit; false
    // (nothing moved) when the channel is not running on requests.
    bool request();
    // `units` requests at once: the units move in order until the count
    // ends (a reloading channel goes on); returns how many moved.
    std::uint32_t request(std::uint32_t units);
    bool waitingForRequests() const { return status_ == Status::Running && pacing_ == Pacing::OnRequest; }
    // Whether every unit of the running transfer is read from (written to)
    // one memory region: moving it can then fault at neither end's memory.
    bool sourceInMemory() const { return sourceHost_ != nullptr; }
    bool destinationInMemory() const { return destinationHost_ != nullptr; }

    // The channel's own record of its interrupt request: raised at terminal
    // count when asked for, lowered by acknowledgeInterrupt() or the next
    // start.
    bool interruptRequested() const { return interrupt_; }
    void acknowledgeInterrupt() { interrupt_ = false; }

private:
    struct Endpoint {
        std::uint32_t address = 0;  // bits 27:0
        std::uint32_t step = 0;     // bits 29:28
        std::uint32_t bits = 0;     // bits 31:30
    };
    // Where a transfer is: its current registers and the units moved.
    struct Progress {
        std::uint32_t source = 0;
        std::uint32_t destination = 0;
        std::uint32_t remaining = 0;  // bytes
        std::uint32_t unitsMoved = 0;
    };

    // The register `reg` of a channel at `p` with that status and DICNT 31:20.
    std::uint32_t value(std::uint32_t reg, const Progress& p, Status status, const Control& control) const {
        auto pack = [](const Endpoint& e) { return e.bits << kBitsShift | e.step << kStepShift | e.address; };
        switch (reg) {
            case DCON: return static_cast<std::uint32_t>(status) << 4;
            case DISRC: return pack(source_);
            case DIDES: return pack(destination_);
            case DICNT: return control.packed() | count_;
            case DCSRC: return p.source;
            case DCDES: return p.destination;
            case DCCNT: return p.remaining & kCountMask;
            default: return 0;
        }
    }
    static void unpack(Endpoint& e, std::uint32_t v) {
        e.bits = v >> kBitsShift;
        e.step = (v >> kStepShift) & 3;
        e.address = v & kAddressMask;
    }
    void setCount(std::uint32_t dicnt) {
        count_ = dicnt & kCountMask;
        control_.decode(dicnt);
    }
    std::uint32_t registerValue(std::uint32_t reg) {
        if (reg > DCCNT || reg % 4) [[unlikely]]
            return unusedRead(reg);
        return value(reg, progress_, status_, control_);
    }
    // A read of a Block transfer that runs: the units due first.
    [[gnu::noinline]] std::uint32_t readRunning(std::uint32_t reg);
    [[gnu::cold, gnu::noinline]] std::uint32_t unusedRead(std::uint32_t reg);
    // A write of a running channel, a command or an unused offset.
    [[gnu::noinline]] void writeRegister(std::uint32_t reg, std::uint32_t value);
    void start();
    void load();
    void scheduleEnd();
    // Block pacing: moves the units due by now; finishes when all are moved.
    // The test inline: most register accesses find no transfer running.
    bool catchesUp() const { return status_ == Status::Running && pacing_ == Pacing::Block; }
    void catchUp() {
        if (catchesUp()) catchUpBlock();
    }
    void catchUpBlock();
    std::uint32_t unitsDue() const;
    void moveUnits(std::uint32_t units);
    // Out of line: the memmove of a whole transfer's runs keeps a small frame.
    [[gnu::noinline]] void moveRun(std::uint32_t units);
    void memmoveUnits(const std::uint8_t* src, std::uint8_t* dst, std::int32_t step, std::uint32_t units);
    void advance(Progress& p, std::uint32_t units) const;
    std::uint8_t* span(std::uint32_t address, std::int32_t step, std::uint32_t units, bool forWrite) const;
    std::uint8_t* run(std::uint8_t* transferHost, std::uint32_t address, std::int32_t step, std::uint32_t units,
                      bool forWrite) const;
    bool copiesAsMemmove(const std::uint8_t* src, const std::uint8_t* dst, std::int32_t step,
                         std::uint32_t units) const;
    bool moveUnit(std::uint32_t from, std::uint32_t to);
    void terminalCount();
    // sourceStride_ and destinationStride_ from the step fields and the
    // unit size.
    void decodeStrides();
    std::int32_t stride(std::uint32_t step) const;
    // Out of line, so that the register paths that may log build no text.
    [[gnu::cold, gnu::noinline]] void guestError(const std::string& what) const;
    [[gnu::cold, gnu::noinline]] void guestError(const char* what) const;
    [[gnu::cold, gnu::noinline]] void unitNotMoved(std::uint32_t from, std::uint32_t to) const;
    // `access`: "read of" or "write to".
    [[gnu::cold, gnu::noinline]] void unusedOffset(const char* access, std::uint32_t reg) const;

    Wiring w_;
    Endpoint source_;
    Endpoint destination_;
    std::uint32_t count_ = 0;  // DICNT 19:0
    Control control_;
    // The running transfer, decoded at its start.
    Pacing pacing_ = Pacing::Block;
    std::uint32_t unitSize_ = 1;
    // Bytes from one unit to the next at either end (negative down, 0 for
    // a fixed address) while a transfer runs, as the step fields now read
    // at its unit size.
    std::int32_t sourceStride_ = 0;
    std::int32_t destinationStride_ = 0;
    std::uint32_t unitsTotal_ = 0;
    Progress progress_;
    // The host memory of the transfer's first source and destination units
    // when all of its units lie in one memory region, looked up at its
    // load (null otherwise, and once a set-up change while it runs may have
    // moved them): a run of units is then found from the units moved.
    std::uint8_t* sourceHost_ = nullptr;
    std::uint8_t* destinationHost_ = nullptr;
    // Whether every run of the transfer moves as one memmove (both in host
    // memory, stepping alike, in an order that a memmove keeps).
    bool memmoveWhole_ = false;
    VirtualTime started_ = 0;
    VirtualTime ends_ = 0;            // when the last unit of a Block transfer is due
    Divider unitTime_;                // at MCLK as it was at the start
    std::uint64_t unitTimeMclk_ = 0;  // the MCLK unitTime_ was worked out at
    Status status_ = Status::Ready;
    bool interrupt_ = false;
    Event done_;
};

}  // namespace emu
