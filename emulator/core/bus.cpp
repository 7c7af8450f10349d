/*
 * Keeps the page table that the inline accessors in bus.h look up, and words the log messages for
 * accesses that find no device or a closed gate. attach() records a window and rebuilds the table
 * at once, so it is ready for the next access; find() falls back to search() only on shared pages.
 * The messages end in Log::once() with the locator's text of that moment.
 */
#include "bus.h"

#include <algorithm>
#include <cstdio>

namespace emu {

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

namespace {

constexpr std::uint32_t kAlwaysOpen = ~0u;

}  // namespace

// Keeps pointers to the device and the gate's word, so both must outlive the bus's use of them.
void Bus::attach(std::uint32_t base, std::uint32_t size, Peripheral& device, Gate gate) {
    // A window without a gate tests a word that is always set, so that
    // every access makes the one test.
    if (!gate.word) {
        gate.word = &kAlwaysOpen;
        gate.mask = kAlwaysOpen;
    }
    windows_.push_back({base, size, &device, std::move(gate)});
    mapPages();
}

void Bus::shut(const Window& w, const char* access) {
    guestError(*w.device, std::string("register ") + access + " while " + w.gate.shut);
}

// Rebuilds the page table over the span of every window.
void Bus::mapPages() {
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const Window& w : windows_) {
        if (w.size == 0) continue;
        low = std::min<std::uint64_t>(low, w.base >> kPageShift);
        high = std::max<std::uint64_t>(high, (std::uint64_t{w.base} + w.size - 1) >> kPageShift);
    }
    pages_.clear();
    pageCount_ = 0;
    // No window of non-zero size: the page count stays 0 and find() rejects every address.
    if (low > high) return;
    firstPage_ = static_cast<std::uint32_t>(low);
    pages_.assign(high - low + 1, kUnserved);
    pageCount_ = static_cast<std::uint32_t>(pages_.size());
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        const Window& w = windows_[i];
        // In 64 bits, as base 0xfffff000 with size 0x1000 ends at 0x100000000, which 32 bits would
        // wrap to 0, leaving the page unserved.
        const std::uint64_t end = std::uint64_t{w.base} + w.size;
        for (std::uint64_t page = w.base >> kPageShift; w.size && page << kPageShift < end; ++page) {
            Slot& slot = pages_[page - low];
            // A second window, or an index too large for a slot, marks the page shared, and it
            // stays so.
            slot = slot == kUnserved && i < kShared ? static_cast<Slot>(i) : kShared;
        }
    }
}

// The first attached window holding `address`, as the table's shared pages
// are resolved.
const Bus::Window* Bus::search(std::uint32_t address) const {
    for (const auto& w : windows_)
        if (w.holds(address)) return &w;
    return nullptr;
}

void Bus::unserved(const char* access, std::uint32_t address) {
    log_.once(LogKind::Unimplemented,
              std::string("no device model: ") + access + " at " + hex32(address) + " from " + locator_());
}

void Bus::unimplemented(const Peripheral& device, const std::string& what) {
    log_.once(LogKind::Unimplemented, std::string(device.name()) + ": " + what + " (from " + locator_() + ")");
}

void Bus::guestError(const Peripheral& device, const std::string& what) {
    log_.once(LogKind::GuestError, std::string(device.name()) + ": " + what + " (from " + locator_() + ")");
}

void Bus::unimplemented(const Peripheral& device, const char* what) { unimplemented(device, std::string(what)); }

void Bus::guestError(const Peripheral& device, const char* what) { guestError(device, std::string(what)); }

}  // namespace emu
