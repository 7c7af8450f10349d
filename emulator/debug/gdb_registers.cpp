/*
 * Maps GDB's remote register numbers onto the core's accessors. Numbers 0 to 15 are the current
 * mode's registers, 16 is the CPSR, and higher ones index the list of banked registers. The table
 * of names and the read and write functions share this numbering, so they must change together.
 */
#include "debug/gdb_registers.h"

namespace emu::gdb {

namespace {

constexpr std::size_t kCpsr = 16;

// One banked register: the mode whose copy it is, and its index (15 for
// the SPSR).
struct Banked {
    const char* name;
    CpuMode mode;
    int index;
};

// Free to mark an SPSR, since the banked general registers listed below have indices 8 to 14.
constexpr int kSpsr = 15;

// The entry at position i has remote number 17 + i: r8_usr is 17, and sp_irq, at position 15, is
// 32. Inserting or moving an entry renumbers those after it, in the table and in the packets
// alike.
constexpr Banked kBanked[] = {
    {"r8_usr", CpuMode::User, 8},        {"r9_usr", CpuMode::User, 9},        {"r10_usr", CpuMode::User, 10},
    {"r11_usr", CpuMode::User, 11},      {"r12_usr", CpuMode::User, 12},      {"sp_usr", CpuMode::User, 13},
    {"lr_usr", CpuMode::User, 14},       {"r8_fiq", CpuMode::Fiq, 8},         {"r9_fiq", CpuMode::Fiq, 9},
    {"r10_fiq", CpuMode::Fiq, 10},       {"r11_fiq", CpuMode::Fiq, 11},       {"r12_fiq", CpuMode::Fiq, 12},
    {"sp_fiq", CpuMode::Fiq, 13},        {"lr_fiq", CpuMode::Fiq, 14},        {"spsr_fiq", CpuMode::Fiq, kSpsr},
    {"sp_irq", CpuMode::Irq, 13},        {"lr_irq", CpuMode::Irq, 14},        {"spsr_irq", CpuMode::Irq, kSpsr},
    {"sp_svc", CpuMode::Supervisor, 13}, {"lr_svc", CpuMode::Supervisor, 14}, {"spsr_svc", CpuMode::Supervisor, kSpsr},
    {"sp_abt", CpuMode::Abort, 13},      {"lr_abt", CpuMode::Abort, 14},      {"spsr_abt", CpuMode::Abort, kSpsr},
    {"sp_und", CpuMode::Undefined, 13},  {"lr_und", CpuMode::Undefined, 14},  {"spsr_und", CpuMode::Undefined, kSpsr},
};

std::vector<RegisterInfo> buildTable() {
    std::vector<RegisterInfo> t;
    for (int i = 0; i < 13; ++i) t.push_back({"r" + std::to_string(i), true, false});
    t.push_back({"sp", true, true});
    t.push_back({"lr", true, true});
    t.push_back({"pc", true, true});
    t.push_back({"cpsr", true, false});
    for (const Banked& b : kBanked) t.push_back({b.name, false, b.index == 13 || b.index == 14});
    return t;
}

}  // namespace

const std::vector<RegisterInfo>& registers() {
    // Built on the first call and kept, so references to it stay valid.
    static const std::vector<RegisterInfo> table = buildTable();
    return table;
}

// `number` must be below registers().size(): anything above the CPSR indexes the banked list
// unchecked. The same holds for writeRegister.
std::uint32_t readRegister(const BoardCpu& cpu, std::size_t number) {
    if (number < kCpsr) return cpu.reg(static_cast<int>(number));
    if (number == kCpsr) return cpu.cpsr();
    const Banked& b = kBanked[number - kCpsr - 1];
    return b.index == kSpsr ? cpu.bankedSpsr(b.mode) : cpu.bankedReg(b.mode, b.index);
}

void writeRegister(BoardCpu& cpu, std::size_t number, std::uint32_t value) {
    // The PC has a setter of its own, so it is tested before the general range that includes 15.
    if (number == 15) {
        cpu.setPc(value);
    } else if (number < kCpsr) {
        cpu.setReg(static_cast<int>(number), value);
    } else if (number == kCpsr) {
        cpu.setCpsr(value);
    } else {
        const Banked& b = kBanked[number - kCpsr - 1];
        if (b.index == kSpsr)
            cpu.setBankedSpsr(b.mode, value);
        else
            cpu.setBankedReg(b.mode, b.index, value);
    }
}

}  // namespace emu::gdb
