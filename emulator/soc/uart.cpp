/*
 * Moves characters between a host and the emulated chip at the pace the programmed baud rate
 * gives. Outgoing bytes go from a register write into the transmit queue, then into the single
 * shifting slot, and come out when a timed event fires. Incoming ones wait on the line until their
 * own event puts them into the receive queue. Register writes, reads and both events finish by
 * re-evaluating the interrupt conditions, so code that changes a queue or a mode has to do the
 * same.
 */
#include "uart.h"

namespace emu {

namespace {

constexpr std::uint32_t kModePolled = 1;  // UCON 1:0 and 3:2: interrupt or polling
constexpr std::uint32_t kOverrun = 1u << 0;
constexpr std::uint32_t kRxLevelType = 1u << 8;
constexpr std::uint32_t kTxLevelType = 1u << 9;
// Both tables are indexed by two-bit UFCON fields, so four entries cover every value.
constexpr std::size_t kRxTriggers[4] = {4, 8, 12, 16};
constexpr std::size_t kTxTriggers[4] = {0, 4, 8, 12};

}  // namespace

Uart::Uart(const char* name, Bus& bus, Timing& timing, InterruptLine rx, InterruptLine tx)
    : name_(name), bus_(bus), timing_(timing), rxLine_(rx), txLine_(tx) {
    // The callbacks capture this, so they stay bound to the object constructed here.
    txEvent_.name = "UART character sent";
    txEvent_.callback = [this](VirtualTime) { sent(shifted_); };
    rxEvent_.name = "UART character received";
    rxEvent_.callback = [this](VirtualTime) { arrive(); };
}

// The chip's registers and FIFOs go back to reset; what the host is sending
// stays on the line.
void Uart::reset() {
    ulcon_ = ucon_ = umcon_ = ubrdiv_ = 0;
    fifo_ = false;
    rxTrigger_ = txTrigger_ = errors_ = 0;
    txFifo_.clear();
    rxFifo_.clear();
    // Clearing the flag and cancelling the event belong together: a leftover event would deliver a
    // byte from before the reset, and a leftover flag would block startTransmit() for good.
    shifting_ = false;
    timing_.cancel(txEvent_);
    rxRequest_ = txRequest_ = false;
    rxLine_.hold(false);
    txLine_.hold(false);
}

// With ULCON = 3 and UBRDIV = 25 a frame is 1 + 8 + 0 + 1 = 10 bits, so 10 * 16 * 26 = 4160
// cycles. The 1ull makes the product 64 bits wide.
std::uint64_t Uart::frameCycles() const {
    std::uint64_t bits = 1 + 5 + (ulcon_ & 3) + ((ulcon_ & 0x20) ? 1 : 0) + ((ulcon_ & 0x4) ? 2 : 1);
    return bits * 16 * (ubrdiv_ + 1ull);
}

void Uart::receive(const std::string& text) {
    for (char c : text) line_.push_back(static_cast<std::uint8_t>(c));
    // If an event is already pending, arrive() carries on through the longer queue; rescheduling
    // here would delay the character now on the line.
    if (!rxEvent_.scheduled && !line_.empty()) {
        rxDoneAt_ = timing_.cycles() + frameCycles();
        timing_.scheduleAtCycle(rxEvent_, rxDoneAt_);
    }
}

// Runs only while line_ holds a character, since the event is scheduled for a non-empty line
// alone. On overrun the new byte is dropped and the queued ones stay.
void Uart::arrive() {
    std::uint8_t byte = line_.front() & dataMask();
    line_.pop_front();
    if (rxd_.routed && !rxd_.routed()) {
        bus_.guestError(*this, "a character arrived while the pin is not " + rxd_.name + ": lost");
        ++lost_;
    } else if ((ucon_ & 3) == 0) {
        ++lost_;
    } else if (rxFifo_.size() >= capacity()) {
        errors_ |= kOverrun;
        ++lost_;
    } else {
        rxFifo_.push_back(byte);
    }
    if (!line_.empty()) {
        // Counts from the previous due time, not from now, so a late callback does not stretch the
        // spacing of the characters.
        rxDoneAt_ += frameCycles();
        timing_.scheduleAtCycle(rxEvent_, rxDoneAt_);
    }
    updateRequests();
}

void Uart::startTransmit() {
    if (shifting_ || txFifo_.empty() || ((ucon_ >> 2) & 3) == 0) return;
    shifted_ = txFifo_.front() & dataMask();
    txFifo_.pop_front();
    shifting_ = true;
    timing_.scheduleAtCycle(txEvent_, timing_.cycles() + frameCycles());
    updateRequests();
}

void Uart::sent(std::uint8_t byte) {
    // Must precede startTransmit(), which does nothing while a byte is shifting.
    shifting_ = false;
    if (txd_.routed && !txd_.routed()) {
        bus_.guestError(*this, "a character sent while the pin is not " + txd_.name + ": the host does not see it");
    } else {
        const char c = static_cast<char>(byte);
        transmitted_.append(std::string_view(&c, 1));
        if (sink_) sink_(c);
    }
    startTransmit();
}

// In pulse mode a level left from the other type is released first, and only a false-to-true
// change pulses. With a receive trigger of 8, the eighth byte pulses and the ninth does not; the
// count must drop below 8 before another pulse can come.
void Uart::request(const InterruptLine& line, bool condition, bool& last, bool level) {
    if (level) {
        line.hold(condition);
    } else {
        line.hold(false);
        if (condition && !last) line.pulse();
    }
    last = condition;
}

void Uart::updateRequests() {
    bool rx = (ucon_ & 3) == kModePolled && rxFifo_.size() >= (fifo_ ? kRxTriggers[rxTrigger_] : 1);
    bool tx =
        ((ucon_ >> 2) & 3) == kModePolled && (fifo_ ? txFifo_.size() <= kTxTriggers[txTrigger_] : txFifo_.empty());
    request(rxLine_, rx, rxRequest_, ucon_ & kRxLevelType);
    request(txLine_, tx, txRequest_, ucon_ & kTxLevelType);
}

void Uart::checkUnmodelled() {
    if (ulcon_ & 0x40) bus_.unimplemented(*this, "infrared mode");
    if (ucon_ & 0x10) bus_.unimplemented(*this, "send break");
    if (ucon_ & 0x20) bus_.unimplemented(*this, "loopback mode");
    if (ucon_ & 0xc0) bus_.unimplemented(*this, "receive error and timeout interrupts");
    if ((ucon_ & 3) > kModePolled || ((ucon_ >> 2) & 3) > kModePolled) bus_.unimplemented(*this, "DMA modes");
    if (umcon_ & 0x10) bus_.unimplemented(*this, "automatic flow control");
}

// Reading UERSTAT or URXH changes state, unlike peek(), which leaves flags and queue as they are.
std::uint32_t Uart::read(std::uint32_t offset, unsigned) {
    switch (offset) {
        case UERSTAT: {
            std::uint32_t e = errors_;
            errors_ = 0;
            return e;
        }
        case UTXH: bus_.guestError(*this, "read of the write-only UTXH"); return 0;
        case URXH: {
            if (rxFifo_.empty()) {
                bus_.guestError(*this, "URXH read with nothing received");
                return 0;
            }
            std::uint8_t byte = rxFifo_.front();
            rxFifo_.pop_front();
            updateRequests();
            return byte;
        }
        case ULCON:
        case UCON:
        case UFCON:
        case UMCON:
        case UTRSTAT:
        case UFSTAT:
        case UMSTAT:
        case UBRDIV: return peek(offset);
        default: bus_.guestError(*this, "read at unknown offset " + hex32(offset)); return 0;
    }
}

std::uint32_t Uart::peek(std::uint32_t offset) const {
    switch (offset) {
        case ULCON: return ulcon_;
        case UCON: return ucon_;
        case UFCON: return (fifo_ ? 1 : 0) | rxTrigger_ << 4 | txTrigger_ << 6;
        case UMCON: return umcon_;
        case UTRSTAT:
            return (rxFifo_.empty() ? 0 : 1) | (txFifo_.empty() ? 2 : 0) | (txFifo_.empty() && !shifting_ ? 4 : 0);
        case UERSTAT: return errors_;
        case UFSTAT: {
            if (!fifo_) return 0;
            // A count of 16 does not fit the four-bit field: shifted into the transmit field it
            // would become 0x100, the receive-full flag. Three bytes received and a full transmit
            // FIFO read as 0x203.
            std::uint32_t rx = rxFifo_.size() == kFifoDepth ? 0x100 : static_cast<std::uint32_t>(rxFifo_.size());
            std::uint32_t tx = txFifo_.size() == kFifoDepth ? 0x200 : static_cast<std::uint32_t>(txFifo_.size()) << 4;
            return rx | tx;
        }
        case UMSTAT: return 0;
        case URXH: return rxFifo_.empty() ? 0 : rxFifo_.front();
        case UBRDIV: return ubrdiv_;
        default: return 0;
    }
}

void Uart::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case ULCON: ulcon_ = value & 0x7f; break;
        case UCON: ucon_ = value & 0x3ff; break;
        case UFCON: {
            bool fifo = value & 1;
            // Switching the FIFO on or off empties both queues, as capacity() changes between 16
            // and 1. Bits 1 and 2 act once and are not stored, so they read back as 0. A byte
            // already shifting is still sent.
            if (fifo != fifo_ || (value & 2)) rxFifo_.clear();
            if (fifo != fifo_ || (value & 4)) txFifo_.clear();
            fifo_ = fifo;
            rxTrigger_ = (value >> 4) & 3;
            txTrigger_ = (value >> 6) & 3;
            break;
        }
        case UMCON: umcon_ = value & 0x11; break;
        case UTXH:
            if (txFifo_.size() >= capacity()) {
                bus_.guestError(*this, "UTXH written with the transmit buffer full: the byte is lost");
                return;
            }
            txFifo_.push_back(static_cast<std::uint8_t>(value));
            break;
        case UBRDIV: ubrdiv_ = value & 0xffff; break;
        case UTRSTAT:
        case UERSTAT:
        case UFSTAT:
        case UMSTAT:
        case URXH: bus_.guestError(*this, "write to a read-only register at " + hex32(offset)); return;
        default: bus_.guestError(*this, "write at unknown offset " + hex32(offset)); return;
    }
    checkUnmodelled();
    // Needed after UCON as well as UTXH: a byte queued while the transmitter was off starts once
    // its mode is set.
    startTransmit();
    updateRequests();
}

}  // namespace emu
