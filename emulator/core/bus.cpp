#include "bus.h"

#include <cstdio>

namespace emu {

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

void Bus::attach(std::uint32_t base, std::uint32_t size, Peripheral& device, Gate gate) {
    windows_.push_back({base, size, &device, std::move(gate)});
}

Peripheral* Bus::open(const Window& w, const char* access) {
    if (!w.gate.open || w.gate.open()) return w.device;
    guestError(*w.device, std::string("register ") + access + " while " + w.gate.shut);
    return nullptr;
}

const Bus::Window* Bus::find(std::uint32_t address) const {
    for (const auto& w : windows_)
        if (address - w.base < w.size) return &w;
    return nullptr;
}

std::uint32_t Bus::read(std::uint32_t address, unsigned size) {
    if (const Window* w = find(address)) {
        Peripheral* device = open(*w, "read");
        return device ? device->read(address - w->base, size) : 0;
    }
    unserved("read", address);
    return 0;
}

void Bus::write(std::uint32_t address, std::uint32_t value, unsigned size) {
    if (const Window* w = find(address)) {
        if (Peripheral* device = open(*w, "write")) device->write(address - w->base, value, size);
        return;
    }
    unserved("write", address);
}

bool Bus::pollHolds(std::uint32_t address, std::uint32_t mask) {
    const Window* w = find(address);
    return w && (!w->gate.open || w->gate.open()) && w->device->pollHolds(address - w->base, mask);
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

}  // namespace emu
