/*
 * Puts two DMA channels at the service of the IIS interface. A register write that leaves a
 * channel waiting for requests attaches its IisPort to the interface, which then calls serveIis()
 * to move units as it catches up. scheduleEnd() works out the units left and times an event for a
 * terminal count that has to be noticed, and that event only makes the interface catch up.
 * Register reads and writes bring the interface up to date first.
 */
#include "bdma.h"

#include <algorithm>
#include <limits>

namespace emu {

namespace {

// BDICNT fields.
constexpr std::uint32_t kEnable = 1u << 20;
// DICNT 31:24 as the engine hands it to the pacing rule.
constexpr std::uint32_t kSourceShift = 6;  // 31:30
constexpr std::uint32_t kSourceIis = 1;
constexpr std::uint32_t kTransferModeShift = 2;  // 27:26
constexpr std::uint32_t kOneUnitPerRequest = 1;

// BDIDES 31:30.
constexpr std::uint32_t kIoToMemory = 2;

const char* const kChannelNames[2] = {"BDMA0", "BDMA1"};

// Takes the whole register, so the source is in bits 31:30; pacing() gets only bits 31:24 and
// finds the same field at 7:6.
bool requestsFromIis(std::uint32_t dicnt) { return dicnt >> 30 == kSourceIis; }

}  // namespace

Bdma::Bdma(Bus& bus, Timing& timing, AddressSpace& memory, Iis& iis, std::array<InterruptLine, 2> lines)
    : bus_(bus), timing_(timing), iis_(iis) {
    for (int n = 0; n < 2; ++n) {
        channels_[n] = std::make_unique<DmaChannel>(
            DmaChannel::Wiring{kChannelNames[n], *this, bus, timing, memory, lines[n], kCyclesPerUnit,
                               [this](const DmaChannel::Setup& setup) { return pacing(setup); }});
        // The port keeps a reference to its channel, so the channel has to be made first.
        ports_[n] = std::make_unique<IisPort>(*this, n);
    }
}

DmaChannel::Pacing Bdma::pacing(const DmaChannel::Setup& setup) {
    // A mode byte of 0x44 has 1 in bits 3:2 and 1 in bits 7:6: one unit per request, paced by the
    // IIS. Another transfer mode is logged but does not change the pacing chosen below.
    if (((setup.mode >> kTransferModeShift) & 3) != kOneUnitPerRequest)
        bus_.unimplemented(*this, "BDICNT transfer modes other than 01 (bits 27:26)");
    if ((setup.mode >> kSourceShift) == kSourceIis) return DmaChannel::Pacing::OnRequest;
    bus_.unimplemented(*this, "request sources other than the IIS (BDICNT bits 31:30): a block transfer is made");
    return DmaChannel::Pacing::Block;
}

void Bdma::reset() {
    for (int n = 0; n < 2; ++n) {
        // The port leaves the interface and drops its event before the channel's registers are
        // cleared.
        ports_[n]->detach();
        channels_[n]->reset();
    }
}

Bdma::Status Bdma::status(int n) {
    iis_.update();
    return channels_[n]->status();
}

std::uint32_t Bdma::read(std::uint32_t offset, unsigned size) {
    if (size != 4) bus_.guestError(*this, "register read narrower than a word");
    iis_.update();
    return channels_[offset / kChannelStride]->read(offset % kChannelStride);
}

std::uint32_t Bdma::peek(std::uint32_t offset) const {
    // Without the catching up that read() does, this shows the channel as the interface last left
    // it.
    return channels_[offset / kChannelStride]->peek(offset % kChannelStride);
}

void Bdma::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (size != 4) bus_.guestError(*this, "register write narrower than a word");
    // Units already due must move under the old register values before the write changes them.
    iis_.update();
    const int n = static_cast<int>(offset / kChannelStride);
    const std::uint32_t reg = offset % kChannelStride;
    if (reg == BDICNT) return writeCount(n, value);
    channels_[n]->write(reg, value);
    if (reg == BDCON && channels_[n]->waitingForRequests()) ports_[n]->attach();
}

void Bdma::writeCount(int n, std::uint32_t value) {
    DmaChannel& c = *channels_[n];
    // Read before the write, since only a change of the enable bit from 0 to 1 starts an idle
    // channel; writing 1 over 1 does not.
    const bool wasEnabled = c.peek(BDICNT) & kEnable;
    c.write(BDICNT, value);
    if (c.waitingForRequests()) {
        // Mode bits changed (or the channel stopped): its end moves.
        if (value & kEnable)
            ports_[n]->scheduleEnd();
        else
            ports_[n]->detach();
        return;
    }
    if ((value & kEnable) && !wasEnabled && requestsFromIis(value)) {
        c.write(BDCON, 1);  // the start the enable bit makes
        if (c.waitingForRequests()) ports_[n]->attach();
    }
}

Bdma::IisPort::IisPort(Bdma& owner, int index) : owner_(owner), channel_(*owner.channels_[index]) {
    end_.name = kChannelNames[index];
    // The units due are moved by the interface's own catching up.
    end_.callback = [this](VirtualTime) { owner_.iis_.update(); };
}

Iis::Direction Bdma::IisPort::direction() const {
    return channel_.peek(BDIDES) >> 30 == kIoToMemory ? Iis::Direction::Receive : Iis::Direction::Transmit;
}

void Bdma::IisPort::attach() {
    attached_ = true;
    // serveIis() relies on unitsToEnd_, so it is counted before the interface gets the port.
    scheduleEnd();
    owner_.iis_.attachDma(direction(), this);
}

void Bdma::IisPort::detach() {
    // The flag makes a second detach harmless to the interface; the event is cancelled either way.
    if (attached_) owner_.iis_.detachDma(this);
    attached_ = false;
    owner_.timing_.cancel(end_);
}

std::uint32_t Bdma::IisPort::serveIis(std::uint32_t requests) {
    std::uint32_t served = 0;
    while (served < requests) {
        // A batch stops at the terminal count, so that a reload is seen before more units move.
        // With 10 requests, 4 units left and a reload of 6, the first pass moves 4, scheduleEnd()
        // counts 6 anew and the second pass moves those. A channel that stops instead leaves the
        // result below the number asked for.
        const std::uint32_t n = channel_.request(std::min(requests - served, unitsToEnd_));
        served += n;
        unitsToEnd_ -= n;
        if (n == 0 || unitsToEnd_ > 0) break;
        // Terminal count: reloaded and waiting again, or stopped.
        if (!channel_.waitingForRequests()) {
            detach();
            break;
        }
        scheduleEnd();
    }
    return served;
}

bool Bdma::IisPort::unitsInMemory() const {
    // The memory side is the source when transmitting and the destination when receiving.
    return direction() == Iis::Direction::Transmit ? channel_.sourceInMemory() : channel_.destinationInMemory();
}

// A silent reload leaves the same mode, so every terminal count after it is
// silent too; one the firmware sees ends the requests that may go at once.
std::uint32_t Bdma::IisPort::requestsBeforeEnd() const {
    if (silentEnd_) return std::numeric_limits<std::uint32_t>::max();
    // The unit that reaches the terminal count is held back: 4 left allow 3. Zero stays zero
    // instead of wrapping to the largest value.
    return unitsToEnd_ > 0 ? unitsToEnd_ - 1 : 0;
}

// The next terminal count that the firmware sees (an interrupt, or the
// channel stopping) gets an event; a silent reload needs none.
void Bdma::IisPort::scheduleEnd() {
    Timing& timing = owner_.timing_;
    // Cancelled first, so that an early return below leaves no event from an older count or mode.
    timing.cancel(end_);
    silentEnd_ = false;
    if (!channel_.waitingForRequests()) return;
    const DmaChannel::Control& control = channel_.control();
    const std::uint32_t sizeCode = channel_.peek(BDISRC) >> 30;
    // Size codes 0, 1 and 2 mean 1, 2 and 4 bytes, and 3 is counted as 1. A BDCCNT of 4096 with
    // code 1 gives 2048 units.
    const std::uint32_t unit = sizeCode == 3 ? 1 : 1u << sizeCode;
    unitsToEnd_ = channel_.peek(BDCCNT) / unit;
    const bool interrupts = control.interrupt == DmaChannel::kInterruptAtTerminalCount;
    silentEnd_ = control.autoReload && !interrupts;
    if (silentEnd_) return;
    // If the interface gives no cycle, no event is set; iisPaceChanged() comes back here to work
    // it out again.
    if (auto cycle = owner_.iis_.cycleOfRequest(direction(), unitsToEnd_)) timing.scheduleAtCycle(end_, *cycle);
}

}  // namespace emu
