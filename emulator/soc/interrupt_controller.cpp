/*
 * Collects requests from the chip's blocks and tells the CPU core whether an IRQ or FIQ is due and
 * where a vectored IRQ goes. InterruptLine calls and register writes change the latched bits, held
 * levels, mode and mask; the request queries combine these afresh on each call, so no separate
 * "request active" flag can go stale. Changes that may raise a request sample requesting() first
 * and end in raised(), which breaks the CPU's slice. Priority registers are turned once, when
 * written, into a flat order that irqSource() walks.
 */
#include "interrupt_controller.h"

#include <utility>

namespace emu {

namespace {

constexpr std::uint32_t kSourceBits = (1u << InterruptController::kSources) - 1;
constexpr std::uint32_t kIntconV = 1u << 2;
constexpr std::uint32_t kIntconI = 1u << 1;
constexpr std::uint32_t kIntconF = 1u << 0;
constexpr std::uint32_t kFixedModes = 0x1f00;  // I_PMST 12:8: fixed priority in the master and slaves

// Sources of each slave unit: four programmable entries, two fixed.
using S = InterruptSource;
// Row order and column order both matter: the row is the slave's entry number in I_PMST, the
// column the entry number in that slave's I_PSLV byte, with columns 4 and 5 outside the
// programmable part.
constexpr InterruptSource kSlaves[4][6] = {
    {S::Eint0, S::Eint1, S::Eint2, S::Eint3, S::Eint4567, S::Tick},
    {S::Zdma0, S::Zdma1, S::Bdma0, S::Bdma1, S::Wdt, S::Uerr01},
    {S::Timer0, S::Timer1, S::Timer2, S::Timer3, S::Timer4, S::Timer5},
    {S::Urxd0, S::Urxd1, S::Iic, S::Sio, S::Utxd0, S::Utxd1},
};
constexpr InterruptSource kMasterFixed[2] = {S::Rtc, S::Adc};

// The four programmable entries of a priority byte, best first: by code,
// entry order breaking ties.  Sets `duplicate` when two share a code.
std::array<int, 4> rank(std::uint32_t byte, bool& duplicate) {
    // For byte 0xb1 the codes of entries 0 to 3 are 2, 3, 0, 1, so the result is {2, 3, 0, 1}.
    std::array<int, 4> entries{0, 1, 2, 3};
    auto code = [byte](int i) { return (byte >> (6 - 2 * i)) & 3; };
    // Insertion sort; the strict comparison never swaps equal codes, which is what keeps ties in
    // entry order.
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && code(entries[j]) < code(entries[j - 1]); --j) std::swap(entries[j], entries[j - 1]);
    // Equal codes are neighbours once sorted. The flag is only ever set, so one variable can
    // gather the result of several calls.
    for (int i = 1; i < 4; ++i)
        if (code(entries[i]) == code(entries[i - 1])) duplicate = true;
    return entries;
}

}  // namespace

void InterruptLine::pulse() const {
    if (controller_) controller_->setPending(bitOf(source_));
}

void InterruptLine::hold(bool active) const {
    if (controller_) controller_->setLevel(bitOf(source_), active);
}

InterruptController::InterruptController(Bus& bus, Timing& timing) : bus_(bus), timing_(timing) { reset(); }

// Held levels are forgotten too: a block whose condition still lasts has to call hold(true) again
// to be pending.
void InterruptController::reset() {
    vectored_ = false;
    irqLineOn_ = false;
    fiqLineOn_ = false;
    latched_ = 0;
    levels_ = 0;
    fiqSources_ = 0;
    // All 26 source bits plus the global mask in bit 26.
    mask_ = 0x07ffffff;
    setPriorities(0x1b1b1b1b, 0x1f1b);
}

// Rebuilds the whole of order_ from both registers: 4 slaves of 6 sources and 2 master sources
// fill its 26 places exactly.
void InterruptController::setPriorities(std::uint32_t pslv, std::uint32_t pmst) {
    pslv_ = pslv;
    pmst_ = pmst & 0x1fff;
    bool duplicate = false;
    std::size_t next = 0;
    for (int slave : rank(pmst_ & 0xff, duplicate)) {
        // Slave 0 has the top byte, slave 3 the lowest.
        std::uint32_t byte = (pslv_ >> (24 - 8 * slave)) & 0xff;
        for (int entry : rank(byte, duplicate)) order_[next++] = bitOf(kSlaves[slave][entry]);
        order_[next++] = bitOf(kSlaves[slave][4]);
        order_[next++] = bitOf(kSlaves[slave][5]);
    }
    for (InterruptSource source : kMasterFixed) order_[next++] = bitOf(source);
    if (duplicate) bus_.guestError(*this, "two sources of one priority unit given the same priority");
    if ((pmst_ & kFixedModes) != kFixedModes)
        bus_.unimplemented(*this, "rotating priorities (I_PMST 12:8 not all set): served as fixed");
}

bool InterruptController::irqRequested() const {
    if (!irqLineOn_ || (mask_ & kGlobalMask)) return false;
    return (pending() & ~fiqSources_ & ~mask_ & kSourceBits) != 0;
}

bool InterruptController::fiqRequested() const {
    if (!fiqLineOn_ || (mask_ & kGlobalMask)) return false;
    return (pending() & fiqSources_ & ~mask_ & kSourceBits) != 0;
}

bool InterruptController::canRequest() const {
    if (mask_ & kGlobalMask) return false;
    // Sources whose line is switched on, whichever of the two INTMOD sends them to; pending bits
    // play no part.
    const std::uint32_t lines = (irqLineOn_ ? ~fiqSources_ : 0) | (fiqLineOn_ ? fiqSources_ : 0);
    return (lines & ~mask_ & kSourceBits) != 0;
}

int InterruptController::irqSource() const {
    if (mask_ & kGlobalMask) return -1;
    std::uint32_t candidates = pending() & ~fiqSources_ & ~mask_ & kSourceBits;
    for (int bit : order_)
        if ((candidates >> bit) & 1) return bit;
    return -1;
}

std::uint32_t InterruptController::irqVector() const {
    int source = irqSource();
    if (!vectored_ || source < 0) return 0x18;
    // Timer0, bit 13, gives 0x20 + 4 * 13 = 0x54.
    return vectorOf(source);
}

void InterruptController::raised(bool wasRequesting) {
    // Only the step from no request to some request ends the slice; a further source joining an
    // active request does not.
    if (!wasRequesting && requesting()) timing_.breakSlice();
}

void InterruptController::setPending(int bit) {
    bool was = requesting();
    latched_ |= 1u << bit;
    raised(was);
}

// A held request latches its bit, and latches it again when a clear comes
// while it is still held; the bit stays after the level drops, until cleared.
void InterruptController::setLevel(int bit, bool active) {
    bool was = requesting();
    if (active) {
        levels_ |= 1u << bit;
        latched_ |= 1u << bit;
    } else {
        // latched_ is left alone here. A held level is always latched as well, an invariant that
        // the clears in write() restore.
        levels_ &= ~(1u << bit);
    }
    raised(was);
}

std::uint32_t InterruptController::read(std::uint32_t offset, unsigned) {
    switch (offset) {
        case INTCON:
        case INTPND:
        case INTMOD:
        case INTMSK:
        case I_PSLV:
        case I_CSLV:
        case I_PMST:
        case I_CMST:
        case I_ISPR:
        case F_ISPR: return peek(offset);
        case I_ISPC:
        case F_ISPC: bus_.guestError(*this, "read of a write-only pending-clear register"); return 0;
        default: bus_.guestError(*this, "read at unknown offset " + hex32(offset)); return 0;
    }
}

std::uint32_t InterruptController::peek(std::uint32_t offset) const {
    switch (offset) {
        // The three flags are stored in the positive sense, the register bits are inverted: all
        // flags false reads as 0x7.
        case INTCON: return (vectored_ ? 0 : kIntconV) | (irqLineOn_ ? 0 : kIntconI) | (fiqLineOn_ ? 0 : kIntconF);
        case INTPND: return pending();
        case INTMOD: return fiqSources_;
        case INTMSK: return mask_;
        case I_PSLV:
        case I_CSLV: return pslv_;
        case I_PMST: return pmst_;
        case I_CMST: return pmst_ & 0xff;
        case I_ISPR: {
            int source = irqSource();
            return source < 0 ? 0 : 1u << source;
        }
        // Unlike I_ISPR, this can show several bits at once, as FIQ sources are not ranked.
        case F_ISPR: return (mask_ & kGlobalMask) ? 0 : pending() & fiqSources_ & ~mask_ & kSourceBits;
        default: return 0;
    }
}

void InterruptController::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    // Sampled before the switch because unmasking, switching a line on or changing INTMOD can
    // expose a bit latched long before.
    bool was = requesting();
    switch (offset) {
        case INTCON:
            if (value & ~0x7u) bus_.guestError(*this, "INTCON reserved bits written");
            vectored_ = !(value & kIntconV);
            irqLineOn_ = !(value & kIntconI);
            fiqLineOn_ = !(value & kIntconF);
            break;
        case INTMOD: fiqSources_ = value & kSourceBits; break;
        case INTMSK: mask_ = value & (kSourceBits | kGlobalMask); break;
        case I_PSLV: setPriorities(value, pmst_); break;
        case I_PMST: setPriorities(pslv_, value); break;
        case I_ISPC:
            if (value & fiqSources_) bus_.guestError(*this, "I_ISPC written for a source in FIQ mode");
            latched_ &= ~(value & ~fiqSources_);
            // With bit 15 held, writing 0x8000 clears it above and sets it again here.
            latched_ |= levels_;
            break;
        case F_ISPC:
            if (value & ~fiqSources_ & kSourceBits) bus_.guestError(*this, "F_ISPC written for a source in IRQ mode");
            latched_ &= ~(value & fiqSources_);
            latched_ |= levels_;
            break;
        case INTPND:
        case I_CSLV:
        case I_CMST:
        case I_ISPR:
        case F_ISPR: bus_.guestError(*this, "write to a read-only register at " + hex32(offset)); break;
        default: bus_.guestError(*this, "write at unknown offset " + hex32(offset)); break;
    }
    raised(was);
}

}  // namespace emu
