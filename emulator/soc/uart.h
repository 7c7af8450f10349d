// UART0 (0x01d00000) and UART1 (0x01d04000) of the S3C44B0X, one instance
// each; the chip's user's manual, chapter "UART".
//
// A character takes a frame of 1 start bit, 5 to 8 data bits (ULCON 1:0),
// the parity bit if any (ULCON 5:3) and 1 or 2 stop bits (ULCON bit 2); a
// bit lasts 16 x (UBRDIV + 1) MCLK cycles.  Transmit: UTXH goes into the
// transmit FIFO (16 bytes with UFCON bit 0 set, else a one-byte holding
// register); the transmitter takes the next byte as soon as it is idle and
// the transmit mode (UCON 3:2) is not off, and the byte reaches the host when
// its stop bit ends.  A write while the FIFO is full loses the byte (logged).
// Receive: the host queues characters on the line (receive()); they arrive
// one frame after another at the programmed speed and enter the receive
// FIFO, or are lost when the receiver is off or the FIFO full (the overrun
// flag of UERSTAT is set).  UFSTAT: bits 3:0 receive count, 7:4 transmit
// count, 8 receive FIFO full, 9 transmit FIFO full; a full FIFO's count field
// reads 0, as on the chip.  UTRSTAT: receive data ready, transmit buffer
// empty, transmitter empty.  UERSTAT clears on read.
//
// Interrupt requests in interrupt-or-polling mode (UCON 1:0 and 3:2 = 01):
// receive when the FIFO holds its trigger level (UFCON 5:4: 4, 8, 12, 16
// bytes; any byte without FIFO), transmit when the FIFO has fallen to its
// trigger level (UFCON 7:6: empty, 4, 8, 12; holding register empty without
// FIFO); each a pulse when the condition starts, or held while it lasts with
// the level type (UCON bits 8 and 9).  Not modelled, and logged when
// enabled: the receive timeout and error interrupts, break, loopback,
// infrared mode, automatic flow control, DMA modes; a line without errors
// never sets the parity, frame or break flags, and UMSTAT reads 0 (nothing
// drives nCTS).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/bus.h"
#include "core/peripheral.h"
#include "core/text_tail.h"
#include "core/timing.h"
#include "soc/interrupt_line.h"

namespace emu {

class Uart : public Peripheral {
public:
    static constexpr std::uint32_t kBase0 = 0x01d00000;
    static constexpr std::uint32_t kBase1 = 0x01d04000;
    static constexpr std::uint32_t kSize = 0x2c;
    static constexpr std::size_t kFifoDepth = 16;

    // Register offsets from kBase0 or kBase1.
    enum Register : std::uint32_t {
        ULCON = 0x00,
        UCON = 0x04,
        UFCON = 0x08,
        UMCON = 0x0c,
        UTRSTAT = 0x10,
        UERSTAT = 0x14,
        UFSTAT = 0x18,
        UMSTAT = 0x1c,
        UTXH = 0x20,
        URXH = 0x24,
        UBRDIV = 0x28,
    };

    // `rx` and `tx`: this UART's receive and transmit interrupt lines.
    Uart(const char* name, Bus& bus, Timing& timing, InterruptLine rx, InterruptLine tx);
    void reset() override;

    const char* name() const override { return name_; }
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    // Host side of the line.
    // Characters the host sends to RxD, back to back from now on.
    void receive(const std::string& text);
    // The characters the chip has sent on TxD, in order: the last
    // kTransmittedKept at least (a console that prints for ever stays
    // bounded; the sink hears every one).
    static constexpr std::size_t kTransmittedKept = 1 << 20;
    const std::string& transmitted() const { return transmitted_.text(); }
    // Also called with each character as it is sent.
    void setSink(std::function<void(char)> sink) { sink_ = std::move(sink); }

    // The port pins the UART's lines leave the chip on, where the board
    // uses them: whether the port gives each pin to the UART now, and its
    // name for the log.  A byte sent while TxD is elsewhere does not reach
    // the host, and one arriving while RxD is elsewhere is lost: both are
    // guest errors.  Without pins the lines always reach the host.
    struct Pin {
        std::function<bool()> routed;
        std::string name;  // "PE1 as TxD0 (PCONE 3:2 = 10)"
    };
    void setPins(Pin txd, Pin rxd) {
        txd_ = std::move(txd);
        rxd_ = std::move(rxd);
    }
    // Characters the chip lost on receive (receiver off or FIFO full).
    std::size_t lost() const { return lost_; }
    // MCLK cycles of one character frame with the current settings.
    std::uint64_t frameCycles() const;

private:
    std::size_t capacity() const { return fifo_ ? kFifoDepth : 1; }
    std::uint32_t dataMask() const { return (1u << (5 + (ulcon_ & 3))) - 1; }
    void startTransmit();
    void sent(std::uint8_t byte);
    void arrive();
    void updateRequests();
    void request(const InterruptLine& line, bool condition, bool& last, bool level);
    void checkUnmodelled();

    const char* name_;
    Bus& bus_;
    Timing& timing_;
    Pin txd_;
    Pin rxd_;
    InterruptLine rxLine_;
    InterruptLine txLine_;
    Event txEvent_;
    Event rxEvent_;
    std::uint32_t ulcon_ = 0;
    std::uint32_t ucon_ = 0;
    std::uint32_t umcon_ = 0;
    std::uint32_t ubrdiv_ = 0;
    bool fifo_ = false;
    std::uint32_t rxTrigger_ = 0;  // UFCON 5:4
    std::uint32_t txTrigger_ = 0;  // UFCON 7:6
    std::uint32_t errors_ = 0;     // UERSTAT
    std::deque<std::uint8_t> txFifo_;
    std::deque<std::uint8_t> rxFifo_;
    bool shifting_ = false;
    std::uint8_t shifted_ = 0;
    bool rxRequest_ = false;
    bool txRequest_ = false;
    std::deque<std::uint8_t> line_;  // the host's characters not yet arrived
    std::uint64_t rxDoneAt_ = 0;     // MCLK cycle at which the next one has arrived
    TextTail transmitted_{kTransmittedKept};
    std::function<void(char)> sink_;
    std::size_t lost_ = 0;
};

}  // namespace emu
