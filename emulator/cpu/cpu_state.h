// The programmer's model of the ARM7TDMI: modes, exceptions, the CPSR's
// bits and the register file with the banks of every mode.
#pragma once

#include <cstdint>

namespace emu {

enum class CpuMode : std::uint32_t {
    User = 0x10,
    Fiq = 0x11,
    Irq = 0x12,
    Supervisor = 0x13,
    Abort = 0x17,
    Undefined = 0x1b,
    System = 0x1f,
};

enum class Exception { Reset, Undefined, Swi, PrefetchAbort, DataAbort, Irq, Fiq };

constexpr std::uint32_t kCpsrN = 1u << 31;
constexpr std::uint32_t kCpsrZ = 1u << 30;
constexpr std::uint32_t kCpsrC = 1u << 29;
constexpr std::uint32_t kCpsrV = 1u << 28;
constexpr std::uint32_t kCpsrI = 1u << 7;
constexpr std::uint32_t kCpsrF = 1u << 6;
constexpr std::uint32_t kCpsrT = 1u << 5;
constexpr std::uint32_t kCpsrModeMask = 0x1f;

constexpr std::uint32_t kVectorReset = 0x00;
constexpr std::uint32_t kVectorUndefined = 0x04;
constexpr std::uint32_t kVectorSwi = 0x08;
constexpr std::uint32_t kVectorPrefetchAbort = 0x0c;
constexpr std::uint32_t kVectorDataAbort = 0x10;
constexpr std::uint32_t kVectorFiq = 0x1c;

// The register banks: User and System share one; every exception mode
// has its own r13, r14 and SPSR, and FIQ its own r8-r12 too.
enum Bank { kBankUser, kBankFiq, kBankIrq, kBankSupervisor, kBankAbort, kBankUndefined, kBanks };

constexpr Bank bankOf(std::uint32_t mode) {
    switch (mode & kCpsrModeMask) {
        case 0x11: return kBankFiq;
        case 0x12: return kBankIrq;
        case 0x13: return kBankSupervisor;
        case 0x17: return kBankAbort;
        case 0x1b: return kBankUndefined;
        default: return kBankUser;
    }
}

struct CpuState {
    // The current mode's registers; r[15] is the executing instruction's
    // address + 8 (ARM) or + 4 (Thumb), as instructions read it, set only
    // for the instructions that read it.
    std::uint32_t r[16] = {};
    std::uint32_t pc = 0;  // the next instruction to execute
    std::uint32_t cpsr = static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrI | kCpsrF;
    // r13 and r14 of each bank while that bank is not the current one.
    std::uint32_t r13r14[kBanks][2] = {};
    // r8-r12 of FIQ and of every other mode, whichever is not current.
    std::uint32_t fiqHigh[5] = {};
    std::uint32_t userHigh[5] = {};
    std::uint32_t spsr[kBanks] = {};

    // Moves the banked registers when the mode changes.
    void switchBank(std::uint32_t oldMode, std::uint32_t newMode) {
        const Bank from = bankOf(oldMode), to = bankOf(newMode);
        if (from == to) return;
        r13r14[from][0] = r[13];
        r13r14[from][1] = r[14];
        r[13] = r13r14[to][0];
        r[14] = r13r14[to][1];
        if ((from == kBankFiq) != (to == kBankFiq)) {
            std::uint32_t* save = from == kBankFiq ? fiqHigh : userHigh;
            const std::uint32_t* load = to == kBankFiq ? fiqHigh : userHigh;
            for (int i = 0; i < 5; ++i) {
                save[i] = r[8 + i];
                r[8 + i] = load[i];
            }
        }
    }
};

}  // namespace emu
