#include "zdma.h"

#include <algorithm>
#include <cstdlib>

namespace emu {

namespace {

constexpr std::uint32_t kAddressMask = 0x0fffffff;  // 27:0
constexpr std::uint32_t kCountMask = 0x000fffff;    // 19:0

// Address steps of the source and destination registers (29:28).
constexpr std::uint32_t kStepIncrement = 1;
constexpr std::uint32_t kStepDecrement = 2;
constexpr std::uint32_t kStepFixed = 3;

// ZDICNT 31:20, as kept in Channel::control.
constexpr std::uint32_t kEnable = 1u << 0;      // bit 20
constexpr std::uint32_t kAutoReload = 1u << 1;  // bit 21
constexpr std::uint32_t kInterruptShift = 2;    // 23:22
constexpr std::uint32_t kInterruptAtTerminalCount = 3;
constexpr std::uint32_t kModeShift = 4;  // 31:24
// The software-started memory-to-memory block transfer the firmware uses.
constexpr std::uint32_t kModelledMode = 0x24;
// ZDIDES 31:30 as the firmware writes them.
constexpr std::uint32_t kModelledOption = 2;

constexpr std::uint32_t kStartCommand = 1;

const char* const kChannelNames[2] = {"ZDMA0", "ZDMA1"};

// One unit of 1, 2 or 4 bytes, read whole before it is written, as the
// channel does.
void copyUnit(const std::uint8_t* from, std::uint8_t* to, std::uint32_t size) {
    switch (size) {
        case 1: to[0] = from[0]; break;
        case 2: {
            const std::uint8_t b0 = from[0], b1 = from[1];
            to[0] = b0;
            to[1] = b1;
            break;
        }
        default: {
            const std::uint8_t b0 = from[0], b1 = from[1], b2 = from[2], b3 = from[3];
            to[0] = b0;
            to[1] = b1;
            to[2] = b2;
            to[3] = b3;
        }
    }
}

}  // namespace

Zdma::Zdma(Bus& bus, Timing& timing, Memory memory, std::array<InterruptLine, 2> lines)
    : bus_(bus), timing_(timing), memory_(std::move(memory)), lines_(lines) {
    for (int i = 0; i < 2; ++i) {
        Channel& c = channels_[i];
        c.done.name = kChannelNames[i];
        c.done.callback = [this, i](VirtualTime) { catchUp(channels_[i], i); };
    }
}

Zdma::Status Zdma::status(int channel) {
    catchUp(channels_[channel], channel);
    return channels_[channel].status;
}

std::uint32_t Zdma::read(std::uint32_t offset, unsigned size) {
    if (size != 4) bus_.guestError(*this, "register read narrower than a word");
    int index = static_cast<int>(offset / kChannelStride);
    Channel& c = channels_[index];
    catchUp(c, index);
    return readRegister(c, offset % kChannelStride);
}

std::uint32_t Zdma::readRegister(Channel& c, std::uint32_t reg) {
    auto pack = [](const Endpoint& e) { return e.option << 30 | e.step << 28 | e.address; };
    switch (reg) {
        case ZDCON: return static_cast<std::uint32_t>(c.status) << 4;
        case ZDISRC: return pack(c.source);
        case ZDIDES: return pack(c.destination);
        case ZDICNT: return c.control << 20 | c.count;
        case ZDCSRC: return c.currentSource;
        case ZDCDES: return c.currentDestination;
        case ZDCCNT: return c.remaining & kCountMask;
        default: bus_.guestError(*this, "read of the unused offset " + hex32(reg)); return 0;
    }
}

bool Zdma::pollHolds(std::uint32_t offset, std::uint32_t mask) {
    const auto index = offset / kChannelStride;
    if (index >= channels_.size() || offset % kChannelStride != ZDCCNT) return false;
    // Until the end event the units due are fewer than all, so bytes remain;
    // a mask of every count bit sees them.
    const Channel& c = channels_[index];
    return c.status == Status::Running && c.done.scheduled && (mask & kCountMask) == kCountMask;
}

void Zdma::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (size != 4) bus_.guestError(*this, "register write narrower than a word");
    int index = static_cast<int>(offset / kChannelStride);
    Channel& c = channels_[index];
    catchUp(c, index);
    writeRegister(c, index, offset % kChannelStride, value);
}

void Zdma::writeRegister(Channel& c, int index, std::uint32_t reg, std::uint32_t value) {
    auto unpack = [](Endpoint& e, std::uint32_t v) {
        e.option = v >> 30;
        e.step = (v >> 28) & 3;
        e.address = v & kAddressMask;
    };
    if (reg != ZDCON && reg <= ZDICNT && c.status == Status::Running)
        bus_.guestError(*this, std::string(kChannelNames[index]) + " set up again while its transfer runs");
    switch (reg) {
        case ZDCON:
            switch (value & 3) {
                case 0: return;
                case kStartCommand: return startTransfer(c, index);
                default: bus_.unimplemented(*this, "pause and cancel commands"); return;
            }
        case ZDISRC: unpack(c.source, value); return;
        case ZDIDES: unpack(c.destination, value); return;
        case ZDICNT:
            c.count = value & kCountMask;
            c.control = value >> 20;
            return;
        case ZDCSRC:
        case ZDCDES:
        case ZDCCNT: bus_.guestError(*this, "write to a read-only current register"); return;
        default: bus_.guestError(*this, "write to the unused offset " + hex32(reg)); return;
    }
}

void Zdma::startTransfer(Channel& c, int index) {
    const std::string channel = kChannelNames[index];
    if (c.status == Status::Running) {
        bus_.guestError(*this, channel + " started while its transfer runs");
        return;
    }
    if (!(c.control & kEnable)) {
        bus_.guestError(*this, channel + " started without its enable bit (ZDICNT bit 20)");
        return;
    }
    if (c.control >> kModeShift != kModelledMode)
        bus_.unimplemented(*this, "ZDICNT request source, handshake and transfer mode other than 0x24 (bits 31:24)");
    if (c.destination.option != kModelledOption) bus_.unimplemented(*this, "ZDIDES options other than 10 (bits 31:30)");
    if (c.control & kAutoReload) bus_.unimplemented(*this, "auto-reload (ZDICNT bit 21)");
    std::uint32_t interruptMode = (c.control >> kInterruptShift) & 3;
    if (interruptMode != 0 && interruptMode != kInterruptAtTerminalCount)
        bus_.unimplemented(*this, "interrupt modes 01 and 10 (ZDICNT bits 23:22)");

    std::uint32_t sizeCode = c.source.option;
    if (sizeCode == 3) {
        bus_.guestError(*this, "reserved data size 11 (ZDISRC bits 31:30): bytes are moved");
        sizeCode = 0;
    }
    c.unitSize = 1u << sizeCode;
    if (c.count % c.unitSize != 0) bus_.guestError(*this, "byte count not a multiple of the data size");
    if (c.source.step == 0 || c.destination.step == 0)
        bus_.guestError(*this, "reserved address step 00: the address stays fixed");

    c.currentSource = c.source.address;
    c.currentDestination = c.destination.address;
    c.remaining = c.count;
    c.unitsTotal = c.count / c.unitSize;
    c.unitsMoved = 0;
    c.start = timing_.now();
    c.status = Status::Running;
    c.interrupt = false;
    if (c.unitsTotal == 0) {
        finish(c, index);
        return;
    }
    timing_.schedule(c.done, unitTime() * c.unitsTotal);
}

VirtualTime Zdma::unitTime() const { return cyclesToTime(kCyclesPerUnit, timing_.mclk()); }

void Zdma::catchUp(Channel& c, int index) {
    if (c.status != Status::Running) return;
    std::uint64_t due = (timing_.now() - c.start) / unitTime();
    std::uint32_t target = static_cast<std::uint32_t>(std::min<std::uint64_t>(due, c.unitsTotal));
    if (target > c.unitsMoved) moveUnits(c, target - c.unitsMoved);
    if (c.unitsMoved == c.unitsTotal) finish(c, index);
}

std::int32_t Zdma::stride(std::uint32_t step, std::uint32_t unit) const {
    switch (step) {
        case kStepIncrement: return static_cast<std::int32_t>(unit);
        case kStepDecrement: return -static_cast<std::int32_t>(unit);
        default: return 0;
    }
}

void Zdma::moveUnits(Channel& c, std::uint32_t units) {
    const std::int32_t srcStep = stride(c.source.step, c.unitSize);
    const std::int32_t dstStep = stride(c.destination.step, c.unitSize);
    std::uint8_t* src = span(c.currentSource, srcStep, c.unitSize, units);
    std::uint8_t* dst = span(c.currentDestination, dstStep, c.unitSize, units);
    // Unit by unit in order, as the channel moves them, so that overlapping
    // ranges come out as on the chip; the host memory of a run that lies in
    // RAM is looked up once.
    for (std::uint32_t i = 0; i < units; ++i) {
        const std::uint8_t* from = src ? src : memory_(c.currentSource, c.unitSize);
        std::uint8_t* to = dst ? dst : memory_(c.currentDestination, c.unitSize);
        if (from && to) {
            copyUnit(from, to, c.unitSize);
        } else {
            bus_.unimplemented(*this, "transfers from or to anything but RAM (" + hex32(c.currentSource) + " to " +
                                          hex32(c.currentDestination) + ")");
        }
        if (src) src += srcStep;
        if (dst) dst += dstStep;
        c.currentSource = (c.currentSource + static_cast<std::uint32_t>(srcStep)) & kAddressMask;
        c.currentDestination = (c.currentDestination + static_cast<std::uint32_t>(dstStep)) & kAddressMask;
        c.remaining -= c.unitSize;
    }
    c.unitsMoved += units;
}

// Host memory of the first of `units` units from `address` on, stepping by
// `step`, when all of them lie in RAM; null otherwise.
std::uint8_t* Zdma::span(std::uint32_t address, std::int32_t step, std::uint32_t unit, std::uint32_t units) {
    const std::uint64_t reach = static_cast<std::uint64_t>(units - 1) * static_cast<std::uint32_t>(std::abs(step));
    const std::uint64_t low = step < 0 ? static_cast<std::uint64_t>(address) - reach : address;
    if (static_cast<std::int64_t>(low) < 0 || low + reach + unit > kAddressMask + 1ull) return nullptr;
    std::uint8_t* base = memory_(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(reach + unit));
    return base ? base + (address - low) : nullptr;
}

void Zdma::finish(Channel& c, int index) {
    timing_.cancel(c.done);
    c.remaining = 0;
    c.status = Status::TerminalCount;
    c.control &= ~kEnable;
    if (((c.control >> kInterruptShift) & 3) == kInterruptAtTerminalCount) {
        c.interrupt = true;
        lines_[index].pulse();
    }
}

}  // namespace emu
