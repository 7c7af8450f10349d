#include "iis.h"

#include <algorithm>
#include <string>

namespace emu {

namespace {

// IISCON bits.
constexpr std::uint32_t kEnable = 1u << 0;
constexpr std::uint32_t kPrescalerOn = 1u << 1;
constexpr std::uint32_t kRxDmaRequest = 1u << 4;
constexpr std::uint32_t kTxDmaRequest = 1u << 5;
constexpr std::uint32_t kRxReady = 1u << 6;
constexpr std::uint32_t kTxReady = 1u << 7;

// IISMOD fields.
constexpr std::uint32_t kModMask = 0x1ff;
constexpr std::uint32_t kSlave = 1u << 8;
constexpr std::uint32_t kModeShift = 6;  // 7:6
constexpr std::uint32_t kModeReceive = 1;
constexpr std::uint32_t kModeTransmit = 2;
constexpr std::uint32_t kMsbJustified = 1u << 4;
constexpr std::uint32_t kSixteenBit = 1u << 3;
constexpr std::uint32_t kCodec384 = 1u << 2;
constexpr std::uint32_t kBitClockMask = 3;  // 1:0
constexpr std::uint32_t kBitClock16fs = 0;

// IISFCON 11:8.
constexpr std::uint32_t kRxFifoOn = 1u << 8;
constexpr std::uint32_t kTxFifoOn = 1u << 9;
constexpr std::uint32_t kRxFifoDma = 1u << 10;
constexpr std::uint32_t kTxFifoDma = 1u << 11;

}  // namespace

Iis::Iis(Bus& bus, Timing& timing) : bus_(bus), timing_(timing) {
    catchUp_.name = "iis slots";
    catchUp_.stopsCore = false;
    catchUp_.callback = [this](VirtualTime) {
        update();
        scheduleCatchUp();
    };
}

// A running interface whose DMA may fault is looked at every kStretch slots
// at least, so that its units move (and what cannot move is reported)
// whether or not anything listens to the codec or reads a register.
void Iis::scheduleCatchUp() {
    if (!running() || !dmaMayFault()) return timing_.cancel(catchUp_);
    if (!catchUp_.scheduled) timing_.scheduleAtCycle(catchUp_, timing_.cycles() + kStretch * slotCycles_);
}

bool Iis::dmaMayFault() const { return (txDma_ && !txDma_->unitsInMemory()) || (rxDma_ && !rxDma_->unitsInMemory()); }

void Iis::reset() {
    timing_.cancel(catchUp_);
    enable_ = prescaler_ = rxDmaRequest_ = txDmaRequest_ = false;
    rxFifoOn_ = txFifoOn_ = rxFifoDma_ = txFifoDma_ = false;
    mod_ = psr_ = 0;
    tx_.clear();
    rx_.clear();
    slotsDone_ = 0;
    nextLeft_ = true;
    slotCycles_ = cyclesPerSlot();
    overruns_ = 0;
}

bool Iis::running() const { return enable_ && prescaler_; }
bool Iis::transmitting() const { return running() && ((mod_ >> kModeShift) & kModeTransmit) && txFifoOn_; }
bool Iis::receiving() const { return running() && ((mod_ >> kModeShift) & kModeReceive) && rxFifoOn_; }

bool Iis::dmaServes(Direction direction) const {
    if (direction == Direction::Transmit) return txDma_ && txDmaRequest_ && txFifoDma_ && transmitting();
    return rxDma_ && rxDmaRequest_ && rxFifoDma_ && receiving();
}

// A frame is 256 (or 384) codec clocks, two slots; a codec clock is
// prescaler A + 1 MCLK cycles.
std::uint64_t Iis::cyclesPerSlot() const {
    const std::uint64_t prescaler = ((psr_ >> 4) & 0xf) + 1;
    return prescaler * static_cast<std::uint64_t>(codecClockFs()) / 2;
}

int Iis::codecClockFs() const { return (mod_ & kCodec384) ? 384 : 256; }

double Iis::frameRate() const { return static_cast<double>(timing_.mclk()) / static_cast<double>(2 * cyclesPerSlot()); }

void Iis::attachDma(Direction direction, IisDmaChannel* channel) {
    update();
    (direction == Direction::Transmit ? txDma_ : rxDma_) = channel;
    // A transmit channel answers the room the FIFO already has at once.
    topUpTransmit();
    drainReceive();
    scheduleCatchUp();
}

void Iis::detachDma(IisDmaChannel* channel) {
    if (txDma_ == channel) txDma_ = nullptr;
    if (rxDma_ == channel) rxDma_ = nullptr;
    scheduleCatchUp();
}

// A long stretch (a headless run looked at only at its end) is worked off
// and handed to the codec a few thousand slots at a time, so that its
// samples stay in the cache rather than in one buffer of megabytes.
void Iis::update() {
    if (working_ || !running()) return;
    const std::uint64_t slots = (timing_.cycles() - anchorCycle_) / slotCycles_;
    while (slots > slotsDone_) workOff(std::min(slots - slotsDone_, kStretch));
    topUpTransmit();
}

// The channel's IISFIF accesses come back here while working_ is set, and
// then only move the FIFO.
void Iis::topUpTransmit() {
    if (tx_.full() || !dmaServes(Direction::Transmit)) return;
    const bool outer = working_;
    working_ = true;
    txDma_->serveIis(static_cast<std::uint32_t>(kFifoDepth - tx_.size()));
    working_ = outer;
}

void Iis::drainReceive() {
    if (rx_.empty() || !dmaServes(Direction::Receive)) return;
    const bool outer = working_;
    working_ = true;
    rxDma_->serveIis(static_cast<std::uint32_t>(rx_.size()));
    working_ = outer;
}

// The slots in order: each takes the transmit FIFO's front entry (after the
// DMA has filled the room the slot before left) and gives the codec's sample
// to the receive FIFO.  slotsDone_ counts each slot as it ends, so that a
// channel reaching its terminal count meanwhile times its next one right.
void Iis::workOff(std::uint64_t slots) {
    working_ = true;
    const bool firstLeft = nextLeft_;
    const bool tx = transmitting(), rx = receiving();
    sent_.clear();
    std::uint64_t i = 0, lost = 0;
    if (tx && !rx) i = playFromDma(slots);
    for (; i < slots; ++i) {
        if (tx) {
            topUpTransmit();
            if (tx_.empty() && !rx && !dmaServes(Direction::Transmit)) {
                // Nothing can fill the FIFO before the next register access:
                // the remaining slots all send 0.
                sent_.insert(sent_.end(), slots - i, 0);
                nextLeft_ = ((slots - i) % 2 == 0) == nextLeft_;
                slotsDone_ += slots - i;
                break;
            }
            sent_.push_back(tx_.empty() ? 0 : tx_.pop());
        }
        if (rx) {
            std::int16_t sample = device_ ? device_->receive(nextLeft_) : 0;
            if (rx_.full())
                ++lost;
            else
                rx_.push(sample);
            drainReceive();
        }
        nextLeft_ = !nextLeft_;
        ++slotsDone_;
    }
    working_ = false;
    if (lost > 0) overrun(lost);
    if (device_ && !sent_.empty()) device_->transmit(sent_.data(), sent_.size(), firstLeft);
}

// The receive FIFO was full.  Given to DMA, that is a recording that
// stalls (no request reaching a channel, or no channel): a guest error.  A
// FIFO the processor reads overflows whenever the interface runs in both
// directions and only plays, as the chip's does: only counted.
void Iis::overrun(std::uint64_t samples) {
    overruns_ += samples;
    if (rxFifoDma_)
        bus_.guestError(*this, "receive FIFO overrun: " + std::to_string(samples) +
                                   " samples lost, no DMA channel emptied the FIFO (IISCON bit 4, BDMA0)");
}

// The common case of playing by DMA.  The slots take the FIFO's entries,
// then the channel fills the room they made: the same samples leave as slot
// by slot.  Up to the request before the channel's next terminal count that
// the firmware sees, the order of its units is all that counts, so a run of
// slots asks for them at once (playRunFromDma); the rest go FIFO-full at a
// time, each refill at the slot of the last entry taken, so that the
// terminal count falls where it would and the channel times its next one
// from the interface's state as slot by slot.  Returns the slots done; it
// stops where the channel stops serving.
std::uint64_t Iis::playFromDma(std::uint64_t slots) {
    constexpr std::uint64_t kRun = 4096;  // slots a run takes at most, to keep its buffer small
    std::uint64_t i = 0;
    while (i < slots && dmaServes(Direction::Transmit)) {
        const std::uint64_t room = kFifoDepth - tx_.size();
        const std::uint64_t free = txDma_->requestsBeforeEnd();
        if (free >= room + kFifoDepth) {
            const std::uint64_t n = std::min({slots - i, free - room, kRun});
            const std::uint64_t done = playRunFromDma(n, static_cast<std::uint32_t>(n + room));
            i += done;
            if (done < n) break;
            continue;
        }
        topUpTransmit();
        if (tx_.empty()) break;
        const std::uint64_t n = std::min<std::uint64_t>(tx_.size(), slots - i);
        for (std::uint64_t k = 0; k < n; ++k) sent_.push_back(tx_.pop());
        i += n;
        slotsDone_ += n;
        if (n % 2) nextLeft_ = !nextLeft_;
    }
    return i;
}

// `slots` slots of the FIFO's entries and then of `requests` units asked of
// the channel at once (the slots and the room the FIFO had): the units past
// the slots' end are left in the FIFO, as its refills would have left them.
std::uint64_t Iis::playRunFromDma(std::uint64_t slots, std::uint32_t requests) {
    run_.clear();
    while (!tx_.empty()) run_.push_back(tx_.pop());
    stream_ = &run_;
    txDma_->serveIis(requests);
    stream_ = nullptr;
    const std::uint64_t n = std::min<std::uint64_t>(slots, run_.size());
    sent_.insert(sent_.end(), run_.begin(), run_.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t k = n; k < run_.size(); ++k) tx_.push(run_[k]);
    slotsDone_ += n;
    if (n % 2) nextLeft_ = !nextLeft_;
    return n;
}

std::optional<std::uint64_t> Iis::cycleOfRequest(Direction direction, std::uint64_t k) {
    update();
    if (!dmaServes(direction)) return std::nullopt;
    const std::uint64_t ready = direction == Direction::Transmit ? kFifoDepth - tx_.size() : rx_.size();
    if (k <= ready) return timing_.cycles();
    return anchorCycle_ + (slotsDone_ + (k - ready)) * slotCycles_;
}

std::uint32_t Iis::readFcon() const {
    return static_cast<std::uint32_t>(rx_.size()) | static_cast<std::uint32_t>(tx_.size()) << 4 |
           (rxFifoOn_ ? kRxFifoOn : 0) | (txFifoOn_ ? kTxFifoOn : 0) | (rxFifoDma_ ? kRxFifoDma : 0) |
           (txFifoDma_ ? kTxFifoDma : 0);
}

std::uint32_t Iis::peek(std::uint32_t offset) const {
    switch (offset) {
        case IISCON:
            return (enable_ ? kEnable : 0) | (prescaler_ ? kPrescalerOn : 0) | (rxDmaRequest_ ? kRxDmaRequest : 0) |
                   (txDmaRequest_ ? kTxDmaRequest : 0) | (rx_.empty() ? 0 : kRxReady) | (tx_.full() ? 0 : kTxReady);
        case IISMOD: return mod_;
        case IISPSR: return psr_;
        case IISFCON: return readFcon();
        case IISFIF: return rx_.empty() ? 0 : static_cast<std::uint16_t>(rx_.front());
        default: return 0;
    }
}

std::uint32_t Iis::read(std::uint32_t offset, unsigned) {
    update();
    switch (offset) {
        case IISCON:
        case IISMOD:
        case IISPSR:
        case IISFCON: return peek(offset);
        case IISFIF:
            if (rx_.empty()) {
                bus_.guestError(*this, "read of IISFIF with the receive FIFO empty");
                return 0;
            }
            return static_cast<std::uint16_t>(rx_.pop());
        default: bus_.guestError(*this, "read of the unused offset " + hex32(offset)); return 0;
    }
}

void Iis::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    update();
    if (offset == IISFIF) {
        if (stream_) {
            stream_->push_back(static_cast<std::int16_t>(value & 0xffff));
            return;
        }
        if (tx_.full()) {
            bus_.guestError(*this, "write of IISFIF with the transmit FIFO full: the sample is lost");
            return;
        }
        tx_.push(static_cast<std::int16_t>(value & 0xffff));
        return;
    }
    writeControl(offset, value);
}

void Iis::writeControl(std::uint32_t offset, std::uint32_t value) {
    const bool wasRunning = running();
    const std::uint64_t oldSlot = slotCycles_;
    switch (offset) {
        case IISCON:
            enable_ = value & kEnable;
            prescaler_ = value & kPrescalerOn;
            rxDmaRequest_ = value & kRxDmaRequest;
            txDmaRequest_ = value & kTxDmaRequest;
            break;
        case IISMOD: mod_ = value & kModMask; break;
        case IISPSR: psr_ = value & 0xff; break;
        case IISFCON:
            rxFifoOn_ = value & kRxFifoOn;
            txFifoOn_ = value & kTxFifoOn;
            rxFifoDma_ = value & kRxFifoDma;
            txFifoDma_ = value & kTxFifoDma;
            break;
        default: bus_.guestError(*this, "write of the unused offset " + hex32(offset)); return;
    }
    slotCycles_ = cyclesPerSlot();
    if (running() && (!wasRunning || slotCycles_ != oldSlot)) {
        anchorCycle_ = timing_.cycles();
        slotsDone_ = 0;
        checkSettings();
    }
    if (wasRunning != running() || slotCycles_ != oldSlot || offset == IISMOD || offset == IISFCON) repace();
    scheduleCatchUp();
}

// The DMA channels learn the new pace, and a transmit channel fills the
// room it may now serve.
void Iis::repace() {
    topUpTransmit();
    drainReceive();
    if (txDma_) txDma_->iisPaceChanged();
    if (rxDma_ && rxDma_ != txDma_) rxDma_->iisPaceChanged();
}

void Iis::checkSettings() {
    if (mod_ & kSlave) bus_.unimplemented(*this, "slave mode (IISMOD bit 8)");
    if (mod_ & kMsbJustified) bus_.unimplemented(*this, "MSB-justified format (IISMOD bit 4)");
    if (!(mod_ & kSixteenBit)) bus_.unimplemented(*this, "8-bit channels (IISMOD bit 3)");
    if ((mod_ & kBitClockMask) == kBitClock16fs && (mod_ & kSixteenBit))
        bus_.guestError(*this, "a 16 fs bit clock cannot carry 16-bit channels (IISMOD 1:0)");
    if ((psr_ >> 4) != (psr_ & 0xf)) bus_.unimplemented(*this, "prescalers A and B differing (IISPSR)");
}

}  // namespace emu
