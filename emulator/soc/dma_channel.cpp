#include "dma_channel.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace emu {

namespace {

// Address steps of the source and destination registers (29:28).
constexpr std::uint32_t kStepIncrement = 1;
constexpr std::uint32_t kStepDecrement = 2;

constexpr std::uint32_t kEnable = DmaChannel::Control::kEnable;

constexpr std::uint32_t kStartCommand = 1;

// One unit of 1, 2 or 4 bytes, read whole before it is written.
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

DmaChannel::DmaChannel(Wiring wiring) : w_(std::move(wiring)) {
    done_.name = w_.name;
    done_.callback = [this](VirtualTime) { catchUp(); };
}

void DmaChannel::reset() {
    w_.timing.cancel(done_);
    source_ = {};
    destination_ = {};
    count_ = 0;
    control_ = {};
    pacing_ = Pacing::Block;
    unitSize_ = 1;
    sourceStride_ = destinationStride_ = 0;
    unitsTotal_ = 0;
    progress_ = {};
    sourceHost_ = destinationHost_ = nullptr;
    memmoveWhole_ = false;
    status_ = Status::Ready;
    interrupt_ = false;
}

void DmaChannel::guestError(const std::string& what) const {
    w_.bus.guestError(w_.owner, std::string(w_.name) + ": " + what);
}

void DmaChannel::guestError(const char* what) const { guestError(std::string(what)); }

void DmaChannel::unitNotMoved(std::uint32_t from, std::uint32_t to) const {
    guestError("unit from " + hex32(from) + " to " + hex32(to) + " where nothing answers: not moved");
}

void DmaChannel::unusedOffset(const char* access, std::uint32_t reg) const {
    guestError(std::string(access) + " the unused offset " + hex32(reg));
}

DmaChannel::Status DmaChannel::status() {
    catchUp();
    return status_;
}

std::uint32_t DmaChannel::peek(std::uint32_t reg) const {
    // A Block transfer's units due by now, as a read would find them moved.
    Progress p = progress_;
    Status status = status_;
    Control control = control_;
    if (status_ == Status::Running && pacing_ == Pacing::Block) {
        advance(p, unitsDue() - p.unitsMoved);
        if (p.unitsMoved == unitsTotal_ && !control_.autoReload) {
            status = Status::TerminalCount;
            control.enable = false;
        }
    }
    return value(reg, p, status, control);
}

VirtualTime DmaChannel::pollHoldsUntil(std::uint32_t reg, std::uint32_t mask) const {
    // Before the end the units due are fewer than all, so bytes remain; a
    // mask of every count bit sees them.
    const bool holds = reg == DCCNT && status_ == Status::Running && pacing_ == Pacing::Block && done_.scheduled &&
                       (mask & kCountMask) == kCountMask;
    return holds ? done_.when : 0;
}

std::uint32_t DmaChannel::readRunning(std::uint32_t reg) {
    catchUpBlock();
    return registerValue(reg);
}

std::uint32_t DmaChannel::unusedRead(std::uint32_t reg) {
    unusedOffset("read of", reg);
    return 0;
}

void DmaChannel::writeRegister(std::uint32_t reg, std::uint32_t value) {
    catchUp();
    // A channel paced on requests takes new mode bits while it runs, and
    // stops when its enable bit is cleared.
    const bool modeChange = reg == DICNT && status_ == Status::Running && pacing_ == Pacing::OnRequest;
    if (modeChange && !(value & kEnable)) status_ = Status::Ready;
    if (reg != DCON && reg <= DICNT && status_ == Status::Running && !modeChange) {
        guestError("set up again while its transfer runs");
        sourceHost_ = destinationHost_ = nullptr;  // the steps may change
        memmoveWhole_ = false;
    }
    switch (reg) {
        case DCON:
            switch (value & 3) {
                case 0: return;
                case kStartCommand: return start();
                default: w_.bus.unimplemented(w_.owner, "pause and cancel commands"); return;
            }
        // A running transfer steps as they now read; a start decodes them.
        case DISRC:
            unpack(source_, value);
            if (status_ == Status::Running) decodeStrides();
            return;
        case DIDES:
            unpack(destination_, value);
            if (status_ == Status::Running) decodeStrides();
            return;
        case DICNT:
            if (modeChange) {
                control_.decode(value);  // the count runs on as loaded
                return;
            }
            setCount(value);
            if (status_ == Status::Running && pacing_ == Pacing::Block) scheduleEnd();  // the modes may have changed
            return;
        case DCSRC:
        case DCDES:
        case DCCNT: guestError("write to a read-only current register"); return;
        default: unusedOffset("write to", reg); return;
    }
}

void DmaChannel::start() {
    if (status_ == Status::Running) return guestError("started while its transfer runs");
    if (!control_.enable) return guestError("started without its enable bit (DICNT bit 20)");
    pacing_ = w_.pacing(Setup{control_.mode, destination_.bits});
    if (control_.interrupt != 0 && control_.interrupt != kInterruptAtTerminalCount)
        w_.bus.unimplemented(w_.owner, "interrupt modes 01 and 10 (DICNT bits 23:22)");
    std::uint32_t sizeCode = source_.bits;
    if (sizeCode == 3) {
        guestError("reserved data size 11 (DISRC bits 31:30): bytes are moved");
        sizeCode = 0;
    }
    unitSize_ = 1u << sizeCode;
    decodeStrides();
    if ((count_ & (unitSize_ - 1)) != 0) guestError("byte count not a multiple of the data size");
    if (((source_.address | destination_.address) & (unitSize_ - 1)) != 0)
        guestError("source or destination not aligned to the data size: the chip's bus would not read it so");
    if (source_.step == 0 || destination_.step == 0) guestError("reserved address step 00: the address stays fixed");
    status_ = Status::Running;
    interrupt_ = false;
    load();
}

// Current registers from the initial ones, at a start or an auto-reload.
void DmaChannel::load() {
    progress_ = {source_.address, destination_.address, count_, 0};
    unitsTotal_ = count_ >> std::countr_zero(unitSize_);
    started_ = w_.timing.now();
    if (w_.timing.mclk() != unitTimeMclk_) {  // a division, once for each MCLK
        unitTimeMclk_ = w_.timing.mclk();
        unitTime_ = Divider(cyclesToTime(w_.cyclesPerUnit, unitTimeMclk_));
    }
    ends_ = started_ + unitTime_.divisor() * unitsTotal_;
    if (unitsTotal_ == 0) return terminalCount();
    sourceHost_ = span(progress_.source, sourceStride_, unitsTotal_, false);
    destinationHost_ = span(progress_.destination, destinationStride_, unitsTotal_, true);
    // What holds for the whole transfer holds for every run of it: runs of
    // ranges that do not overlap do not, and a copy that moves away from
    // its overlap does so in every run.
    memmoveWhole_ = sourceHost_ && destinationHost_ && sourceStride_ != 0 && destinationStride_ == sourceStride_ &&
                    copiesAsMemmove(sourceHost_, destinationHost_, sourceStride_, unitsTotal_);
    if (pacing_ == Pacing::Block) scheduleEnd();
}

// The end of a Block transfer.  The program sees one that raises no
// interrupt and is not reloaded only through the channel's registers,
// which catch up by themselves, so it does not stop the core.
void DmaChannel::scheduleEnd() {
    done_.stopsCore = control_.interrupt != 0 || control_.autoReload;
    w_.timing.scheduleAt(done_, ends_);
}

std::uint32_t DmaChannel::unitsDue() const {
    const VirtualTime now = w_.timing.now();
    if (now >= ends_) return unitsTotal_;  // the end's poll: no division
    return static_cast<std::uint32_t>(unitTime_.quotient(now - started_));
}

void DmaChannel::catchUpBlock() {
    const std::uint32_t target = unitsDue();
    if (target > progress_.unitsMoved) moveUnits(target - progress_.unitsMoved);
    if (progress_.unitsMoved == unitsTotal_) terminalCount();
}

bool DmaChannel::request() {
    if (!waitingForRequests()) return false;
    moveUnits(1);
    if (progress_.unitsMoved == unitsTotal_) terminalCount();
    return true;
}

std::uint32_t DmaChannel::request(std::uint32_t units) {
    std::uint32_t moved = 0;
    while (moved < units && waitingForRequests()) {
        const std::uint32_t n = std::min(units - moved, unitsTotal_ - progress_.unitsMoved);
        moveUnits(n);
        moved += n;
        if (progress_.unitsMoved == unitsTotal_) terminalCount();
    }
    return moved;
}

void DmaChannel::decodeStrides() {
    sourceStride_ = stride(source_.step);
    destinationStride_ = stride(destination_.step);
}

std::int32_t DmaChannel::stride(std::uint32_t step) const {
    switch (step) {
        case kStepIncrement: return static_cast<std::int32_t>(unitSize_);
        case kStepDecrement: return -static_cast<std::int32_t>(unitSize_);
        default: return 0;
    }
}

// The current registers after `units` more units.
void DmaChannel::advance(Progress& p, std::uint32_t units) const {
    p.source = (p.source + static_cast<std::uint32_t>(sourceStride_) * units) & kAddressMask;
    p.destination = (p.destination + static_cast<std::uint32_t>(destinationStride_) * units) & kAddressMask;
    p.remaining -= unitSize_ * units;
    p.unitsMoved += units;
}

void DmaChannel::moveUnits(std::uint32_t units) {
    if (memmoveWhole_) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(progress_.unitsMoved) * sourceStride_;
        return memmoveUnits(sourceHost_ + at, destinationHost_ + at, sourceStride_, units);
    }
    moveRun(units);
}

// A run of a transfer that does not move as one memmove.
void DmaChannel::moveRun(std::uint32_t units) {
    const std::int32_t srcStep = sourceStride_;
    const std::int32_t dstStep = destinationStride_;
    // The host memory of a run that lies in RAM is looked up once (for the
    // whole transfer, where it all lies in one region); other
    // units go through the address space one by one (RAM to a FIFO register,
    // say, reads the RAM side directly).  The current registers are
    // advanced once, after the run.
    const std::uint8_t* src = run(sourceHost_, progress_.source, srcStep, units, false);
    std::uint8_t* dst = run(destinationHost_, progress_.destination, dstStep, units, true);
    if (src && dst && srcStep == dstStep && srcStep != 0 && copiesAsMemmove(src, dst, srcStep, units))
        return memmoveUnits(src, dst, srcStep, units);
    std::uint32_t from = progress_.source, to = progress_.destination;
    for (std::uint32_t i = 0; i < units; ++i) {
        bool moved = true;
        if (src && dst) {
            copyUnit(src, dst, unitSize_);
        } else if (src) {
            std::uint32_t value = 0;
            for (std::uint32_t b = 0; b < unitSize_; ++b) value |= static_cast<std::uint32_t>(src[b]) << (8 * b);
            moved = w_.memory.write(to, value, unitSize_);
        } else {
            moved = moveUnit(from, to);
        }
        if (!moved) unitNotMoved(from, to);
        if (src) src += srcStep;
        if (dst) dst += dstStep;
        from = (from + static_cast<std::uint32_t>(srcStep)) & kAddressMask;
        to = (to + static_cast<std::uint32_t>(dstStep)) & kAddressMask;
    }
    advance(progress_, units);
}

// A run of `units` units from the host memory `src` to `dst` (the first
// units' addresses), both stepping by `step`, in one memmove.
void DmaChannel::memmoveUnits(const std::uint8_t* src, std::uint8_t* dst, std::int32_t step, std::uint32_t units) {
    const std::uint32_t back = step < 0 ? (units - 1) * unitSize_ : 0;
    std::memmove(dst - back, src - back, std::size_t{units} * unitSize_);
    advance(progress_, units);
}

// Whether `units` units moved one after another from `src` to `dst`, both
// stepping by `step`, leave what one memmove of the runs leaves: the runs
// do not overlap, or the copy moves away from the overlap, so that every
// source unit is read before a unit is written over it.  (Host addresses
// are compared, so mirrors of one memory count as overlapping.)
bool DmaChannel::copiesAsMemmove(const std::uint8_t* src, const std::uint8_t* dst, std::int32_t step,
                                 std::uint32_t units) const {
    const auto s = reinterpret_cast<std::uintptr_t>(src);
    const auto d = reinterpret_cast<std::uintptr_t>(dst);
    const std::uintptr_t length = std::uintptr_t{units} * unitSize_;
    if (step > 0) return d <= s || d >= s + length;
    const std::uintptr_t reach = length - unitSize_;  // below the first unit
    return d >= s || d + unitSize_ <= s - reach;
}

bool DmaChannel::moveUnit(std::uint32_t from, std::uint32_t to) {
    std::uint32_t value = 0;
    return w_.memory.read(from, unitSize_, value) && w_.memory.write(to, value, unitSize_);
}

// Host memory of the first of `units` units from `address` on, stepping by
// `step`, when all of them lie in one memory region; null otherwise.
std::uint8_t* DmaChannel::span(std::uint32_t address, std::int32_t step, std::uint32_t units, bool forWrite) const {
    const std::uint64_t reach = static_cast<std::uint64_t>(units - 1) * static_cast<std::uint32_t>(std::abs(step));
    const std::uint64_t low = step < 0 ? static_cast<std::uint64_t>(address) - reach : address;
    if (static_cast<std::int64_t>(low) < 0 || low + reach + unitSize_ > kAddressMask + 1ull) return nullptr;
    std::uint8_t* base =
        w_.memory.memory(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(reach + unitSize_), forWrite);
    return base ? base + (address - low) : nullptr;
}

// The host memory of the next `units` units from `address` on, as span()
// finds it: from the transfer's own when all of it lies in one region.
std::uint8_t* DmaChannel::run(std::uint8_t* transferHost, std::uint32_t address, std::int32_t step, std::uint32_t units,
                              bool forWrite) const {
    if (transferHost) return transferHost + static_cast<std::ptrdiff_t>(progress_.unitsMoved) * step;
    return span(address, step, units, forWrite);
}

void DmaChannel::terminalCount() {
    w_.timing.cancel(done_);
    if (control_.interrupt == kInterruptAtTerminalCount) {
        interrupt_ = true;
        w_.line.pulse();
    }
    // A count of 0 is not reloaded: it would end again at once, for ever.
    if (control_.autoReload && unitsTotal_ > 0) return load();
    progress_.remaining = 0;
    status_ = Status::TerminalCount;
    control_.enable = false;
}

}  // namespace emu
