// Address decoding of the board's memory-mapped I/O.
//
// Device models attach at a base address with a size; an access is routed to
// the model whose window holds it, found in O(1) through a table of 4 KB
// pages over the span of the windows: a page that only one window reaches
// names it, and the access is checked against that window's bounds (the
// chip's blocks are small and each alone in its page); only a page several
// windows share is searched.  Addresses no model serves read 0, ignore
// writes and are logged once each with the firmware's PC and symbol.  A
// window may have a gate (the block's clock): a bit of a word some model
// keeps (CLKCON's), tested at every access; while it is clear, accesses read
// 0, ignore writes and are guest errors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log.h"
#include "peripheral.h"

namespace emu {

class Bus {
public:
    // Describes the code location of the access being served, for the log.
    using Locator = std::function<std::string()>;

    // Whether a window's device answers now: while `*word & mask` is
    // non-zero (always, without a word: `{}`); and what shuts it, for the
    // log.
    struct Gate {
        const std::uint32_t* word;
        std::uint32_t mask;
        std::string shut;  // "its clock is off (CLKCON bit 6)"
    };

    Bus(Log& log, Locator locator) : log_(log), locator_(std::move(locator)) {}

    void attach(std::uint32_t base, std::uint32_t size, Peripheral& device, Gate gate = {});

    // Inline: every register access of the core and the DMA comes here.
    std::uint32_t read(std::uint32_t address, unsigned size) {
        if (const Window* w = find(address)) {
            if (w->open()) return w->device->read(address - w->base, size);
            shut(*w, "read");
            return 0;
        }
        unserved("read", address);
        return 0;
    }
    void write(std::uint32_t address, std::uint32_t value, unsigned size) {
        if (const Window* w = find(address)) {
            if (w->open())
                w->device->write(address - w->base, value, size);
            else
                shut(*w, "write");
            return;
        }
        unserved("write", address);
    }
    // Peripheral::pollHoldsUntil of the device at `address`; 0 for unserved
    // ones.
    VirtualTime pollHoldsUntil(std::uint32_t address, std::uint32_t mask) {
        const Window* w = find(address);
        return w && w->open() ? w->device->pollHoldsUntil(address - w->base, mask) : 0;
    }
    // Peripheral::readIsStable of the device at `address`, answering now;
    // false for unserved ones.
    bool readIsStable(std::uint32_t address, unsigned size) {
        const Window* w = find(address);
        return w && w->open() && w->device->readIsStable(address - w->base, size);
    }

    // Logs a feature of `device` that the model does not implement.
    [[gnu::cold]] void unimplemented(const Peripheral& device, const std::string& what);
    // Logs an access the chip would not accept.
    [[gnu::cold]] void guestError(const Peripheral& device, const std::string& what);
    // The same for a fixed text: a register path that may log builds no
    // string itself, so it keeps a small frame.
    [[gnu::cold]] void unimplemented(const Peripheral& device, const char* what);
    [[gnu::cold]] void guestError(const Peripheral& device, const char* what);

private:
    struct Window {
        std::uint32_t base;
        std::uint32_t size;
        Peripheral* device;
        Gate gate;  // of a window without one, a word that is always set

        bool holds(std::uint32_t address) const { return address - base < size; }
        bool open() const { return (*gate.word & gate.mask) != 0; }
    };
    // A page's entry: the index of the only window reaching into it, or one
    // of these.
    using Slot = std::uint16_t;
    static constexpr Slot kUnserved = 0xffff;
    static constexpr Slot kShared = 0xfffe;
    static constexpr unsigned kPageShift = 12;

    const Window* find(std::uint32_t address) const {
        const std::uint32_t page = (address >> kPageShift) - firstPage_;
        if (page >= pageCount_) return nullptr;
        const Slot slot = pages_[page];
        if (slot == kUnserved) return nullptr;
        if (slot == kShared) return search(address);
        const Window& w = windows_[slot];
        return w.holds(address) ? &w : nullptr;
    }
    // Logs an access to a window while its gate is shut.
    [[gnu::cold]] void shut(const Window& w, const char* access);
    const Window* search(std::uint32_t address) const;
    void mapPages();

    void unserved(const char* access, std::uint32_t address);

    Log& log_;
    Locator locator_;
    std::vector<Window> windows_;
    std::uint32_t firstPage_ = 0;  // the page of the lowest window's base
    std::vector<Slot> pages_;      // from firstPage_ on
    std::uint32_t pageCount_ = 0;  // pages_.size()
};

std::string hex32(std::uint32_t value);

}  // namespace emu
