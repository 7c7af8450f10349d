// Our ARM7TDMI interpreter against Unicorn, the reference: seeded random
// streams of ARM and Thumb instructions run in both from the same state
// (every mode, random flags, loads and stores over a RAM window), and the
// registers of every bank, the flags and the window must agree after each.
// Our core also runs each stream interpreted, and the two must agree on
// the cycles and counts too.
//
// The streams keep to what the architecture defines and both cores do
// alike: no PC as a destination or a stored register, aligned word and
// halfword accesses, no base in its own transfer list, no exceptions
// (Unicorn does not vector them; the probe program's tests cover them).
#include <unicorn/unicorn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {
namespace {

constexpr std::uint32_t kCode = 0x0c000000;  // the SDRAM: sequential and nonsequential cycles differ
constexpr std::uint32_t kData = 0x0c200000;
constexpr std::uint32_t kSize = 0x10000;
constexpr std::uint32_t kMiddle = kData + kSize / 2;
constexpr int kStreamLength = 32;
constexpr int kThumbPointers[] = {5, 6, 7, 13};

constexpr CpuMode kModes[] = {CpuMode::User,  CpuMode::Fiq,       CpuMode::Irq,   CpuMode::Supervisor,
                              CpuMode::Abort, CpuMode::Undefined, CpuMode::System};

std::uint32_t modeBits(CpuMode m) { return static_cast<std::uint32_t>(m); }
bool hasSpsr(CpuMode m) { return m != CpuMode::User && m != CpuMode::System; }

// The state both cores start from and are compared by.
struct Snapshot {
    std::uint32_t pc = 0;
    std::uint32_t cpsr = 0;
    std::uint32_t current[15] = {};
    std::uint32_t banked[7][8] = {};  // r8-r14 and SPSR of each mode
    std::vector<std::uint8_t> data;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    std::uint32_t bits(unsigned n) { return n >= 32 ? static_cast<std::uint32_t>(rng_()) : rng_() & ((1u << n) - 1); }
    std::uint32_t pick(std::initializer_list<std::uint32_t> values) { return values.begin()[rng_() % values.size()]; }
    bool chance(unsigned percent) { return rng_() % 100 < percent; }
    std::uint32_t condition() { return chance(50) ? 0xe : bits(4) % 15; }

    // ARM: r8 is a small index, r9 and r10 point into the window; results
    // go to the other registers but PC.
    std::uint32_t armDestination() { return pick({0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14}); }
    std::uint32_t armSource() { return bits(4) % 15; }
    std::uint32_t armBase() { return pick({9, 10}); }

    std::uint32_t armDataProcessing() {
        const std::uint32_t opcode = bits(4);
        const bool test = opcode >= 8 && opcode <= 11;
        const std::uint32_t s = test || chance(50) ? 1 : 0;
        // The fields that should be zero are: Rd of the tests, Rn of MOV and MVN.
        const std::uint32_t rn = opcode == 13 || opcode == 15 ? 0 : armSource();
        std::uint32_t op = condition() << 28 | opcode << 21 | s << 20 | rn << 16 | (test ? 0 : armDestination()) << 12;
        switch (bits(2)) {
            case 0:  // rotated immediate, PC readable as the operand
                if (rn != 0 && chance(15)) op |= 15u << 16;
                return op | 1u << 25 | bits(12);
            case 1: return op | armSource() | bits(2) << 5 | bits(5) << 7;                // shift by immediate
            case 2: return op | armSource() | bits(2) << 5 | 1u << 4 | armSource() << 8;  // shift by register
            default: return op | armSource() | bits(1) << 5;                              // LSL/LSR #0
        }
    }

    std::uint32_t armMultiply() {
        const std::uint32_t rd = pick({0, 1, 2, 3, 4, 5, 6, 7}), rm = pick({11, 12, 14});
        if (chance(50)) {  // MUL (Rn should be zero), MLA
            const std::uint32_t accumulate = bits(1);
            return condition() << 28 | accumulate << 21 | bits(1) << 20 | rd << 16 |
                   (accumulate ? armSource() : 0) << 12 | armSource() << 8 | 0x90 | rm;
        }
        const std::uint32_t hi = pick({0, 1, 2, 3}), lo = pick({4, 5, 6, 7});
        return condition() << 28 | 1u << 23 | bits(3) << 20 | hi << 16 | lo << 12 | armSource() << 8 | 0x90 | rm;
    }

    std::uint32_t armSingleTransfer() {
        const std::uint32_t rn = armBase(), rd = armDestination();
        std::uint32_t op = condition() << 28 | 1u << 26 | bits(1) << 24 | bits(1) << 23 | bits(1) << 22 |
                           bits(1) << 21 | bits(1) << 20 | rn << 16 | rd << 12;
        if (chance(50))
            op |= 4 * bits(6);
        else
            op |= 1u << 25 | 8 | bits(2) << 7;  // r8, LSL #0-3
        return op;
    }

    std::uint32_t armHalfwordTransfer() {
        const std::uint32_t load = bits(1), sh = load ? 1 + bits(2) % 3 : 1, p = bits(1);
        // Post-indexed forms have no writeback bit.
        std::uint32_t op = condition() << 28 | p << 24 | bits(1) << 23 | (p ? bits(1) : 0) << 21 | load << 20 |
                           armBase() << 16 | armDestination() << 12 | 0x90 | sh << 5;
        const std::uint32_t offset = 4 * bits(6);
        if (chance(50))
            op |= 1u << 22 | (offset & 0xf0) << 4 | (offset & 0xf);
        else
            op |= 8;
        return op;
    }

    // The user bank (the S bit) only from the modes with a bank of their own.
    std::uint32_t armBlockTransfer(bool exceptionMode) {
        const std::uint32_t rn = armBase();
        std::uint32_t list = bits(16) & 0x78ff & ~(1u << rn) & ~(1u << 8);
        if (list == 0) list = 1;
        const bool user = exceptionMode && chance(25);
        const std::uint32_t load = bits(1);
        // A loaded base or a writeback with the user bank are unpredictable.
        const std::uint32_t w = user ? 0 : bits(1);
        return condition() << 28 | 4u << 25 | bits(2) << 23 | (user ? 1u : 0u) << 22 | w << 21 | load << 20 | rn << 16 |
               list;
    }

    std::uint32_t armSwap() {
        return condition() << 28 | 1u << 24 | bits(1) << 22 | armBase() << 16 | armDestination() << 12 | 0x90 |
               pick({0, 1, 2, 3, 4, 5, 6, 7});
    }

    // A mode switch stays among the modes with an SPSR, or in the mode.
    std::uint32_t armStatus(bool hasSpsr, CpuMode mode) {
        const std::uint32_t spsr = hasSpsr && chance(30) ? 1 : 0;
        switch (bits(2)) {
            case 0: return condition() << 28 | 0x010f0000 | spsr << 22 | armDestination() << 12;  // MRS
            case 1: return condition() << 28 | 0x0128f000 | spsr << 22 | armSource();             // MSR flags
            default: {
                // MSR of the control byte: a valid mode, I and F random, T clear.
                const CpuMode next = hasSpsr ? kModes[1 + bits(3) % 5] : mode;
                const std::uint32_t control = modeBits(next) | bits(2) << 6;
                const std::uint32_t fields = chance(50) ? 1 : 9;
                return condition() << 28 | 0x0320f000 | spsr << 22 | fields << 16 | control;
            }
        }
    }

    std::uint32_t armBranch(int index, std::vector<std::uint32_t>& out) {
        const std::uint32_t skip = bits(2) % 3;
        if (chance(25)) {
            // BX to ARM: add r11, pc, #; bx<cond> r11, to the instruction after
            // the next `skip` ones, where no branch lands on the BX.
            const int to = index + 2 + static_cast<int>(skip);
            if (to > kStreamLength || landings_.count(index + 1)) return armDataProcessing();
            landings_.insert(to);
            out.push_back(0xe28fb000 | 4 * skip);
            return condition() << 28 | 0x012fff1b;
        }
        if (index + 1 + static_cast<int>(skip) > kStreamLength) return armDataProcessing();
        landings_.insert(index + 1 + static_cast<int>(skip));
        // B/BL to the instruction after the next `skip` ones.
        return condition() << 28 | 0xa000000 | bits(1) << 24 | ((skip - 1) & 0xffffff);
    }

    std::vector<std::uint32_t> armStream(CpuMode mode) {
        const bool spsr = hasSpsr(mode);
        std::vector<std::uint32_t> words;
        landings_.clear();
        while (words.size() < kStreamLength) {
            const int i = static_cast<int>(words.size());
            switch (bits(4) % 10) {
                case 0:
                case 1:
                case 2: words.push_back(armDataProcessing()); break;
                case 3: words.push_back(armMultiply()); break;
                case 4: words.push_back(armSingleTransfer()); break;
                case 5: words.push_back(armHalfwordTransfer()); break;
                case 6: words.push_back(armBlockTransfer(spsr)); break;
                case 7: words.push_back(armSwap()); break;
                case 8: words.push_back(armStatus(spsr, mode)); break;
                default: {
                    const std::uint32_t word = armBranch(i, words);
                    words.push_back(word);
                    break;
                }
            }
        }
        return words;
    }

    // Thumb: r5 is a small index, r6 and r7 point into the window, as SP
    // does; results go to r0-r4 (and the high registers r8-r12).
    std::uint32_t low() { return bits(3); }
    std::uint32_t dst() { return bits(3) % 5; }
    std::uint32_t base() { return pick({6, 7}); }

    // ADD Rd, PC, #; ADDS Rd, #1; BX Rd: to Thumb, where no branch lands
    // after the ADD.
    std::uint32_t thumbExchange(int index, std::vector<std::uint32_t>& out) {
        const std::uint32_t rd = dst(), words = 1 + bits(1);
        // PC reads as the ADD's address + 4, bit 1 clear.
        const int to = index + 2 * static_cast<int>(words) + (index % 2 ? 1 : 2);
        if (to > kStreamLength || landings_.count(index + 1) || landings_.count(index + 2)) return 0x1c00;
        landings_.insert(to);
        out.push_back(0xa000 | rd << 8 | words);
        out.push_back(0x3001 | rd << 8);
        return 0x4700 | rd << 3;
    }

    // BL's two halves, skipping the instruction after them; not with a
    // branch to its second half.
    std::uint32_t thumbBranchWithLink(int index, std::vector<std::uint32_t>& out) {
        if (index + 3 > kStreamLength || landings_.count(index + 1)) return 0x1c00;
        out.push_back(0xf000);
        out.push_back(0xf801);
        return 0x4000 | bits(4) << 6 | low() << 3 | dst();
    }

    std::uint32_t thumbInstruction(int index, std::vector<std::uint32_t>& out) {
        switch (bits(5) % 21) {
            case 0: return bits(2) % 3 << 11 | bits(5) << 6 | low() << 3 | dst();    // shift by immediate
            case 1: return 0x1800 | bits(2) << 9 | low() << 6 | low() << 3 | dst();  // add/sub
            case 2: return 0x2000 | bits(2) << 11 | dst() << 8 | bits(8);            // mov/cmp/add/sub #imm8
            case 3:
            case 4: return 0x4000 | bits(4) << 6 | low() << 3 | dst();  // ALU
            case 5: {                                                   // high registers
                const std::uint32_t opcode = bits(2) % 3;
                const std::uint32_t d = pick({0, 1, 2, 3, 4, 8, 9, 10, 11, 12});
                std::uint32_t m = bits(4) % 13;
                if (d < 8 && m < 8) m += 8;
                return 0x4400 | opcode << 8 | (d >> 3) << 7 | (m >> 3) << 6 | (m & 7) << 3 | (d & 7);
            }
            case 6: return 0x4800 | dst() << 8 | bits(8);                                     // LDR [PC, #]
            case 7: return 0x5000 | bits(3) << 9 | 5 << 6 | base() << 3 | dst();              // [Rb, Ro]
            case 8: return 0x6000 | bits(1) << 11 | bits(5) << 6 | base() << 3 | dst();       // word [Rb, #]
            case 9: return 0x7000 | bits(1) << 11 | 4 * bits(3) << 6 | base() << 3 | dst();   // byte
            case 10: return 0x8000 | bits(1) << 11 | 2 * bits(4) << 6 | base() << 3 | dst();  // halfword
            case 11: return 0x9000 | bits(1) << 11 | dst() << 8 | bits(8);                    // [SP, #]
            case 12: return 0xa000 | bits(1) << 11 | dst() << 8 | bits(8);                    // ADD Rd, PC/SP
            case 13: return 0xb000 | bits(1) << 7 | bits(7);                                  // ADD SP, #
            case 14: {                                                                        // PUSH, POP
                const bool pop = bits(1);
                const std::uint32_t list = pop ? bits(5) : bits(8);
                return 0xb400 | pop << 11 | (pop ? 0 : bits(1)) << 8 | (list ? list : 1);
            }
            case 15: {  // STMIA, LDMIA
                const std::uint32_t rb = base(), load = bits(1);
                std::uint32_t list = (load ? bits(5) : bits(8)) & ~(1u << rb);
                return 0xc000 | load << 11 | rb << 8 | (list ? list : 1);
            }
            case 16:
            case 17: {  // B<cond>, B
                const std::uint32_t skip = bits(2) % 3;
                if (index + 1 + static_cast<int>(skip) > kStreamLength) return 0x1c00;
                landings_.insert(index + 1 + static_cast<int>(skip));
                if (bits(1)) return 0xd000 | (bits(4) % 14) << 8 | ((skip - 1) & 0xff);
                return 0xe000 | ((skip - 1) & 0x7ff);
            }
            case 19: return thumbExchange(index, out);
            case 18: return thumbBranchWithLink(index, out);
            default: return 0x4000 | bits(4) << 6 | low() << 3 | dst();
        }
    }

    std::vector<std::uint32_t> thumbStream() {
        std::vector<std::uint32_t> halves;
        landings_.clear();
        while (halves.size() < kStreamLength) {
            const std::uint32_t h = thumbInstruction(static_cast<int>(halves.size()), halves);
            halves.push_back(h);
        }
        halves.resize(kStreamLength);
        return halves;
    }

    Snapshot start(CpuMode mode, bool thumb) {
        Snapshot s;
        s.pc = kCode;
        s.cpsr = bits(4) << 28 | bits(2) << 6 | modeBits(mode);
        for (std::uint32_t& r : s.current) r = bits(32);
        for (auto& bank : s.banked)
            for (std::uint32_t& r : bank) r = bits(32);
        auto pointers = [&](std::uint32_t* r, bool high) {
            if (thumb) {
                if (!high) {
                    r[5] = 4 * bits(6);
                    r[6] = kMiddle - 0x1000 + 4 * bits(10);
                    r[7] = kMiddle + 4 * bits(10);
                }
            } else if (high) {
                r[0] = 4 * bits(6);
                r[1] = kMiddle - 0x1000 + 4 * bits(10);
                r[2] = kMiddle + 4 * bits(10);
            }
        };
        pointers(thumb ? s.current : s.current + 8, !thumb);
        s.current[13] = kMiddle + 0x2000;
        for (auto& bank : s.banked) {
            pointers(bank, true);
            bank[5] = kMiddle + 0x2000 + 4 * bits(8);  // SP
            bank[7] = bits(4) << 28 | bits(2) << 6 | modeBits(kModes[bits(3) % 7]);
        }
        s.data.resize(kSize);
        for (auto& b : s.data) b = static_cast<std::uint8_t>(bits(8));
        return s;
    }

private:
    std::mt19937 rng_;
    std::set<int> landings_;  // of the stream's branches
};

constexpr int kUnicornRegisters[15] = {UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,
                                       UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9,
                                       UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR};

// One of our cores with its own copy of the code and the window.
struct OurCore {
    explicit OurCore(bool translating) : bus(log, [] { return std::string("test"); }), code(kSize), data(kSize) {
        log.setSink(nullptr);
        timing.setSliceEnd(seconds(1000));
        cpu.setTranslation(translating);
        cpu.mapMemory(kCode, code.data(), kSize, false);
        cpu.mapMemory(kData, data.data(), kSize, true);
    }

    void load(const std::vector<std::uint8_t>& program, const Snapshot& s) {
        std::copy(program.begin(), program.end(), code.begin());
        std::copy(s.data.begin(), s.data.end(), data.begin());
        for (int m = 0; m < 7; ++m) {
            cpu.setCpsr((s.cpsr & ~kCpsrModeMask) | modeBits(kModes[m]));
            for (int r = 8; r < 15; ++r) cpu.setReg(r, s.banked[m][r - 8]);
            if (hasSpsr(kModes[m])) cpu.setSpsr(s.banked[m][7]);
        }
        cpu.setCpsr(s.cpsr);
        for (int r = 0; r < 15; ++r) cpu.setReg(r, s.current[r]);
    }

    // r8-r10 of every mode back to what load() set them to: a stream run
    // again would walk its bases out of the window.
    // The registers the stream's accesses move from: r8-r10 of every bank
    // in ARM, r5-r7 and SP in Thumb.
    void restorePointers(const Snapshot& s, bool thumb) {
        if (thumb) {
            for (int r : kThumbPointers) cpu.setReg(r, s.current[r]);
            return;
        }
        const std::uint32_t now = cpu.cpsr();
        for (int m = 0; m < 7; ++m) {
            cpu.setCpsr((s.cpsr & ~kCpsrModeMask) | modeBits(kModes[m]));
            for (int r = 8; r <= 10; ++r) cpu.setReg(r, s.banked[m][r - 8]);
        }
        cpu.setCpsr(s.cpsr);
        for (int r = 8; r <= 10; ++r) cpu.setReg(r, s.current[r]);
        cpu.setCpsr(now);
    }

    void run(std::uint32_t end, bool thumb) {
        cpu.setCpsr(cpu.cpsr() | (thumb ? kCpsrT : 0));
        cpu.setPc(kCode);
        cpu.addHook(end);
        EXPECT_EQ(cpu.run(10'000), ArmInterpreter::Exit::Hook);
        cpu.removeHook(end);
        cpu.setCpsr(cpu.cpsr() & ~kCpsrT);
    }

    Snapshot state() {
        Snapshot s;
        s.pc = cpu.pc();
        s.cpsr = cpu.cpsr();
        for (int r = 0; r < 15; ++r) s.current[r] = cpu.reg(r);
        for (int m = 0; m < 7; ++m) {
            cpu.setCpsr((s.cpsr & ~kCpsrModeMask) | modeBits(kModes[m]));
            for (int r = 8; r < 15; ++r) s.banked[m][r - 8] = cpu.reg(r);
            s.banked[m][7] = hasSpsr(kModes[m]) ? cpu.spsr() : 0;
        }
        cpu.setCpsr(s.cpsr);
        s.data = data;
        return s;
    }

    Log log;
    Timing timing;
    Bus bus;
    ArmInterpreter cpu{timing, bus};
    std::vector<std::uint8_t> code, data;
};

// Our core (translating hot blocks as it does by default), the same core
// interpreting every instruction, and Unicorn.
class Cores {
public:
    Cores() : ours_(true), interpreted_(false) {
        EXPECT_EQ(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), UC_ERR_OK);
        EXPECT_EQ(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_TI925T), UC_ERR_OK);
        refCode_.resize(kSize);
        refData_.resize(kSize);
        EXPECT_EQ(uc_mem_map_ptr(uc_, kCode, kSize, UC_PROT_READ | UC_PROT_EXEC, refCode_.data()), UC_ERR_OK);
        EXPECT_EQ(uc_mem_map_ptr(uc_, kData, kSize, UC_PROT_ALL, refData_.data()), UC_ERR_OK);
    }
    ~Cores() { uc_close(uc_); }

    void load(const std::vector<std::uint8_t>& code, const Snapshot& s) {
        ours_.load(code, s);
        interpreted_.load(code, s);
        std::copy(code.begin(), code.end(), refCode_.begin());
        uc_ctl_remove_cache(uc_, kCode, kCode + kSize);
        std::copy(s.data.begin(), s.data.end(), refData_.begin());
        for (int m = 0; m < 7; ++m) {
            const std::uint32_t cpsr = (s.cpsr & ~kCpsrModeMask) | modeBits(kModes[m]);
            uc_reg_write(uc_, UC_ARM_REG_CPSR, &cpsr);
            for (int r = 8; r < 15; ++r) uc_reg_write(uc_, kUnicornRegisters[r], &s.banked[m][r - 8]);
            if (hasSpsr(kModes[m])) uc_reg_write(uc_, UC_ARM_REG_SPSR, &s.banked[m][7]);
        }
        uc_reg_write(uc_, UC_ARM_REG_CPSR, &s.cpsr);
        for (int r = 0; r < 15; ++r) uc_reg_write(uc_, kUnicornRegisters[r], &s.current[r]);
    }

    void restorePointers(const Snapshot& s, bool thumb) {
        ours_.restorePointers(s, thumb);
        interpreted_.restorePointers(s, thumb);
        if (thumb) {
            for (int r : kThumbPointers) uc_reg_write(uc_, kUnicornRegisters[r], &s.current[r]);
            return;
        }
        std::uint32_t now = 0;
        uc_reg_read(uc_, UC_ARM_REG_CPSR, &now);
        for (int m = 0; m < 7; ++m) {
            const std::uint32_t cpsr = (s.cpsr & ~kCpsrModeMask) | modeBits(kModes[m]);
            uc_reg_write(uc_, UC_ARM_REG_CPSR, &cpsr);
            for (int r = 8; r <= 10; ++r) uc_reg_write(uc_, kUnicornRegisters[r], &s.banked[m][r - 8]);
        }
        uc_reg_write(uc_, UC_ARM_REG_CPSR, &s.cpsr);
        for (int r = 8; r <= 10; ++r) uc_reg_write(uc_, kUnicornRegisters[r], &s.current[r]);
        uc_reg_write(uc_, UC_ARM_REG_CPSR, &now);
    }

    void run(std::uint32_t end, bool thumb) {
        ours_.run(end, thumb);
        interpreted_.run(end, thumb);
        const uc_err err = uc_emu_start(uc_, kCode | (thumb ? 1 : 0), end, 0, 10'000);
        EXPECT_EQ(err, UC_ERR_OK) << uc_strerror(err);
    }

    Snapshot ourState() { return ours_.state(); }
    Snapshot interpretedState() { return interpreted_.state(); }
    // What only our two cores count.
    void expectSameCounts(const std::string& what) const {
        EXPECT_EQ(ours_.cpu.cycles(), interpreted_.cpu.cycles()) << what;
        EXPECT_EQ(ours_.cpu.instructions(), interpreted_.cpu.instructions()) << what;
        EXPECT_EQ(ours_.cpu.refills(), interpreted_.cpu.refills()) << what;
    }

    Snapshot referenceState() {
        Snapshot s;
        uc_reg_read(uc_, UC_ARM_REG_PC, &s.pc);
        std::uint32_t cpsr = 0;
        uc_reg_read(uc_, UC_ARM_REG_CPSR, &cpsr);
        s.cpsr = cpsr & ~kCpsrT;
        for (int r = 0; r < 15; ++r) uc_reg_read(uc_, kUnicornRegisters[r], &s.current[r]);
        for (int m = 0; m < 7; ++m) {
            const std::uint32_t inMode = (s.cpsr & ~kCpsrModeMask) | modeBits(kModes[m]);
            uc_reg_write(uc_, UC_ARM_REG_CPSR, &inMode);
            for (int r = 8; r < 15; ++r) uc_reg_read(uc_, kUnicornRegisters[r], &s.banked[m][r - 8]);
            if (hasSpsr(kModes[m])) uc_reg_read(uc_, UC_ARM_REG_SPSR, &s.banked[m][7]);
        }
        uc_reg_write(uc_, UC_ARM_REG_CPSR, &cpsr);  // the mode it runs on in
        s.data = refData_;
        return s;
    }

private:
    OurCore ours_, interpreted_;
    std::vector<std::uint8_t> refCode_, refData_;
    uc_engine* uc_ = nullptr;
};

std::string listing(const std::vector<std::uint32_t>& words, bool thumb) {
    std::string text;
    char line[32];
    for (std::uint32_t w : words) {
        std::snprintf(line, sizeof line, thumb ? "%04x " : "%08x ", w);
        text += line;
    }
    return text;
}

void expectSame(const Snapshot& ours, const Snapshot& ref, const std::string& what) {
    EXPECT_EQ(ours.pc, ref.pc) << what;
    EXPECT_EQ(ours.cpsr, ref.cpsr) << what;
    for (int r = 0; r < 15; ++r) EXPECT_EQ(ours.current[r], ref.current[r]) << "r" << r << " " << what;
    for (int m = 0; m < 7; ++m)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(ours.banked[m][r], ref.banked[m][r])
                << (r == 7 ? std::string("spsr") : "r" + std::to_string(r + 8)) << " of mode " << std::hex
                << modeBits(kModes[m]) << " " << what;
    for (std::uint32_t i = 0; i < kSize; ++i)
        if (ours.data[i] != ref.data[i]) {
            ADD_FAILURE() << "memory differs first at " << std::hex << kData + i << " " << what;
            break;
        }
}

class CpuReference : public ::testing::TestWithParam<bool> {};

// Each stream runs again and again, as a loop's body does, until our
// core runs it translated; each run must agree with the interpreter's
// (cycles and counts included) and with Unicorn's.
TEST_P(CpuReference, RandomStreamsGiveTheSameRegistersFlagsAndMemory) {
    const bool thumb = GetParam();
    const int runs = BlockTranslator::kRunsBeforeTranslation + 2;
    Cores cores;
    for (std::uint32_t seed = 1; seed <= 500; ++seed) {
        Generator g(seed);
        const CpuMode mode = kModes[seed % 7];
        const Snapshot start = g.start(mode, thumb);
        std::vector<std::uint32_t> words = thumb ? g.thumbStream() : g.armStream(mode);
        std::vector<std::uint8_t> code(kSize, 0);
        const std::uint32_t width = thumb ? 2 : 4;
        for (std::size_t i = 0; i < words.size(); ++i) std::memcpy(&code[i * width], &words[i], width);
        cores.load(code, start);
        const std::uint32_t end = kCode + width * static_cast<std::uint32_t>(words.size());
        for (int run = 1; run <= runs && !::testing::Test::HasFailure(); ++run) {
            if (run > 1) cores.restorePointers(start, thumb);
            cores.run(end, thumb);
            const std::string what =
                "seed " + std::to_string(seed) + ", run " + std::to_string(run) + ": " + listing(words, thumb);
            const Snapshot ours = cores.ourState();
            expectSame(ours, cores.referenceState(), what);
            expectSame(ours, cores.interpretedState(), what + " (interpreted)");
            cores.expectSameCounts(what);
        }
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(States, CpuReference, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Thumb" : "Arm"; });

}  // namespace
}  // namespace emu
