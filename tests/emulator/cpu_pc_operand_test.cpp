// Every form that reads PC as an operand reads the executing instruction's
// address + 8 (ARM) or + 4 (Thumb), + 12 where ARM stores it or shifts by a
// register, and the branches link and land from the same address.  Each
// case runs as the second instruction of a block, after one that reads no
// PC, so that a value left from an earlier instruction would show.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {
namespace {

constexpr std::uint32_t kRam = 0x0c000000;
constexpr std::uint32_t kData = kRam + 0x100;  // r2 points here
constexpr std::uint32_t kLiteral = 0x12345678;

struct Case {
    const char* name;
    bool thumb;
    std::uint32_t op;        // a halfword or two (BL: first half low) in Thumb
    int reg;                 // the register that should hold `expected`,
    bool stored;             // or else the word at kData
    std::uint32_t expected;  // the executing instruction is at kRam + 4 (ARM), kRam + 2 (Thumb)
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class CpuPcOperand : public testing::TestWithParam<Case> {};

TEST_P(CpuPcOperand, ReadsTheExecutingInstructionsAddressAhead) {
    const Case& c = GetParam();
    Log log;
    log.setSink(nullptr);
    Timing timing;
    Bus bus(log, [] { return std::string("test"); });
    ArmInterpreter cpu(timing, bus);
    std::vector<std::uint8_t> ram(1u << 16);
    cpu.mapMemory(kRam, ram.data(), static_cast<std::uint32_t>(ram.size()), true);
    if (c.thumb) {
        const std::uint16_t code[] = {0x46c0, static_cast<std::uint16_t>(c.op), static_cast<std::uint16_t>(c.op >> 16)};
        std::memcpy(ram.data(), code, sizeof code);  // mov r8, r8 first
        cpu.setCpsr(cpu.cpsr() | kCpsrT);
    } else {
        const std::uint32_t code[] = {0xe1a00000, c.op};  // mov r0, r0 first
        std::memcpy(ram.data(), code, sizeof code);
    }
    std::memcpy(ram.data() + 8, &kLiteral, 4);
    cpu.setPc(kRam);
    cpu.setReg(0, 1);
    cpu.setReg(1, 0);
    cpu.setReg(2, kData);
    timing.setSliceEnd(seconds(1));
    cpu.run(c.thumb && (c.op & 0xf800) == 0xf000 ? 3 : 2);
    std::uint32_t word;
    std::memcpy(&word, ram.data() + (kData - kRam), 4);
    const std::uint32_t got = c.stored ? word : cpu.reg(c.reg);
    EXPECT_EQ(got, c.expected);
}

constexpr std::uint32_t kArmAt = kRam + 4, kThumbAt = kRam + 2;

INSTANTIATE_TEST_SUITE_P(Forms, CpuPcOperand,
                         testing::Values(Case{"add_r0_pc_imm", false, 0xe28f0000, 0, false, kArmAt + 8},
                                         Case{"mov_r0_pc", false, 0xe1a0000f, 0, false, kArmAt + 8},
                                         Case{"mov_r0_pc_lsl_r1", false, 0xe1a0011f, 0, false, kArmAt + 12},
                                         Case{"addne_r0_pc_imm", false, 0x128f0000, 0, false, kArmAt + 8},
                                         Case{"ldr_r0_pc_minus_4", false, 0xe51f0004, 0, false, kLiteral},
                                         Case{"str_pc", false, 0xe582f000, -1, true, kArmAt + 12},
                                         Case{"stmia_pc", false, 0xe8828000, -1, true, kArmAt + 12},
                                         Case{"stmia_empty_list", false, 0xe8820000, -1, true, kArmAt + 12},
                                         Case{"bl_links", false, 0xeb000000, 14, false, kArmAt + 4},
                                         Case{"b_lands", false, 0xea000000, 15, false, kArmAt + 8},
                                         Case{"bx_pc_lands", false, 0xe12fff1f, 15, false, kArmAt + 8},
                                         Case{"thumb_add_r0_pc", true, 0xa001, 0, false, ((kThumbAt + 4) & ~3u) + 4},
                                         Case{"thumb_ldr_pc", true, 0x4801, 0, false, kLiteral},
                                         Case{"thumb_mov_r0_pc", true, 0x4678, 0, false, kThumbAt + 4},
                                         Case{"thumb_add_r0_hi_pc", true, 0x4478, 0, false, 1 + kThumbAt + 4},
                                         Case{"thumb_b_lands", true, 0xe000, 15, false, kThumbAt + 4},
                                         Case{"thumb_bl_links", true, 0xf800f000, 14, false, (kThumbAt + 4) | 1}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emu
