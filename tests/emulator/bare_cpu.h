// A bare ARM core for the core's own tests: no devices, 64 KB of RAM at
// kRam, where it starts, and 64 KB at 0 for the exception vectors; a slice
// of one virtual second.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {

constexpr std::uint32_t kRam = 0x0c000000;

struct BareCpu {
    explicit BareCpu(const std::vector<std::uint32_t>& code = {}) : bus(log, [] { return std::string("test"); }) {
        log.setSink(nullptr);
        cpu.mapMemory(0, vectors.data(), static_cast<std::uint32_t>(vectors.size()), true);
        cpu.mapMemory(kRam, ram.data(), static_cast<std::uint32_t>(ram.size()), true);
        poke(0, code);
        cpu.setPc(kRam);
        timing.setSliceEnd(seconds(1));
    }
    static void poke(std::vector<std::uint8_t>& memory, std::uint32_t offset, const std::vector<std::uint32_t>& words) {
        if (!words.empty()) std::memcpy(memory.data() + offset, words.data(), 4 * words.size());
    }
    void poke(std::uint32_t offset, const std::vector<std::uint32_t>& words) { poke(ram, offset, words); }

    Log log;
    Timing timing;
    Bus bus;
    ArmInterpreter cpu{timing, bus};
    std::vector<std::uint8_t> vectors = std::vector<std::uint8_t>(1u << 16);
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(1u << 16);
};

}  // namespace emu
