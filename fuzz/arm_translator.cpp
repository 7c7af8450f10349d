// Fuzz target: the ARM core's translator.  Any bytes are a program (up to
// 32 ARM words, then a branch back to the first, so that its blocks get hot
// and are translated; two bytes after 32 words pick the flags and the mode
// it starts in), run from the same state by a core that translates
// and by one that interprets; the two must end with the same registers of
// every bank, memory, cycles, instruction count and refills.  A difference
// aborts, as would an access outside a buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace {

constexpr std::uint32_t kVectors = 0x00000000;  // the exception vectors run what the program leaves there
constexpr std::uint32_t kRam = 0x0c000000;
constexpr std::uint32_t kRamSize = 0x10000;
constexpr unsigned kMaxWords = 32;
constexpr std::uint64_t kInstructions = 3000;

constexpr emu::CpuMode kModes[] = {emu::CpuMode::User,       emu::CpuMode::Fiq,   emu::CpuMode::Irq,
                                   emu::CpuMode::Supervisor, emu::CpuMode::Abort, emu::CpuMode::Undefined,
                                   emu::CpuMode::System};

struct Core {
    Core(bool translating, const std::vector<std::uint32_t>& program, std::uint32_t cpsr)
        : bus(log, [] { return std::string("fuzz"); }), vectors(kRamSize), ram(kRamSize) {
        log.setSink(nullptr);
        timing.setSliceEnd(emu::seconds(1000));
        cpu.setTranslation(translating);
        cpu.mapMemory(kVectors, vectors.data(), kRamSize, true);
        cpu.mapMemory(kRam, ram.data(), kRamSize, true);
        std::memcpy(ram.data(), program.data(), 4 * program.size());
        // Registers point into the RAM, so that loads and stores mostly reach it.
        for (int r = 0; r < 15; ++r) cpu.setReg(r, kRam + 0x8000 + 0x100 * static_cast<std::uint32_t>(r));
        cpu.setCpsr(cpsr);
        cpu.setPc(kRam);
        cpu.run(kInstructions);
    }

    emu::Log log;
    emu::Timing timing;
    emu::Bus bus;
    emu::ArmInterpreter cpu{timing, bus};
    std::vector<std::uint8_t> vectors, ram;
};

// r[15] aside: it holds PC as the last instruction that read it through
// its handler saw it, which translated code reads as a constant.
emu::CpuState architectural(const emu::ArmInterpreter& cpu) {
    emu::CpuState s = cpu.state();
    s.r[15] = 0;
    return s;
}

bool alike(const Core& a, const Core& b) {
    const emu::CpuState sa = architectural(a.cpu), sb = architectural(b.cpu);
    return std::memcmp(&sa, &sb, sizeof sa) == 0 && a.cpu.cycles() == b.cpu.cycles() &&
           a.cpu.instructions() == b.cpu.instructions() && a.cpu.refills() == b.cpu.refills() && a.ram == b.ram &&
           a.vectors == b.vectors;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t words = std::min<std::size_t>(size / 4, kMaxWords);
    std::vector<std::uint32_t> program(words + 1);
    std::memcpy(program.data(), data, 4 * words);
    // b to the first word
    program[words] = 0xea000000u | ((static_cast<std::uint32_t>(-static_cast<std::int32_t>(words) - 2)) & 0xffffff);
    std::uint32_t cpsr = static_cast<std::uint32_t>(emu::CpuMode::Supervisor) | emu::kCpsrI | emu::kCpsrF;
    if (size >= 4 * kMaxWords + 2) {
        const std::uint8_t flags = data[4 * kMaxWords], mode = data[4 * kMaxWords + 1];
        cpsr = (flags & 0xf0u) << 24 | (flags & 0xc0u) | static_cast<std::uint32_t>(kModes[mode % 7]);
    }
    const Core translated(true, program, cpsr), interpreted(false, program, cpsr);
    if (!alike(translated, interpreted)) std::abort();
    return 0;
}
