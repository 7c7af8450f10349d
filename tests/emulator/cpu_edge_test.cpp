// The ARM7TDMI's edge behaviours as its data sheet (ARM DDI 0029E) gives
// them, and the core's documented choices where the data sheet leaves the
// result unpredictable (docs/emulator/arm-core.md): the old P forms of the
// tests, a base in its own transfer list, empty lists, the user bank, the
// rotations of unaligned loads and swaps, MSR's fields, the multiplies'
// flags, shifts by a register of 0, 32 and more, and their Thumb forms.
// Unicorn differs from the ARM7TDMI in several of these, so the expected
// values are the data sheet's, worked out in each case.
//
// Each case runs interpreted and translated (its code run 20 times from
// the same state, so that from the 17th its ARM blocks run as host code;
// Thumb stays interpreted), in the data sheet's timing and the flat one:
// all four must end alike.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bare_cpu.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {
namespace {

constexpr std::uint32_t kData = kRam + 0x1000;
constexpr std::uint32_t kTarget = kRam + 0x800;    // a branch lands here, on a `b .`
constexpr std::uint32_t kArmLoop = 0xeafffffe;     // b .
constexpr std::uint16_t kThumbLoop = 0xe7fe;       // b .
constexpr std::uint32_t kListBase = kData + 0x80;  // lists move from here
constexpr unsigned kRounds = 20;                   // > BlockTranslator::kRunsBeforeTranslation

constexpr std::uint32_t kUser = 0x10, kFiq = 0x11, kIrq = 0x12, kSvc = 0x13, kSystem = 0x1f;
constexpr std::uint32_t kN = kCpsrN, kZ = kCpsrZ, kC = kCpsrC, kV = kCpsrV;

std::uint32_t word(const BareCpu& b, std::uint32_t address) {
    std::uint32_t value;
    std::memcpy(&value, b.ram.data() + (address - kRam), 4);
    return value;
}
void put(BareCpu& b, std::uint32_t address, std::uint32_t value) {
    std::memcpy(b.ram.data() + (address - kRam), &value, 4);
}

struct Edge {
    std::string name;
    bool thumb;
    std::vector<std::uint32_t> code;  // ARM words, or Thumb halfwords; a `b .` follows
    std::function<void(BareCpu&)> setUp;
    std::function<void(const BareCpu&)> check;
};
void PrintTo(const Edge& e, std::ostream* os) { *os << e.name; }

enum class Run { Interpreted, InterpretedFlat, Translated, TranslatedFlat };

// Runs the case's code and the `b .` after it, from the state setUp gives.
void runOnce(BareCpu& b, const Edge& e) {
    e.setUp(b);
    if (e.thumb) b.cpu.setCpsr(b.cpu.cpsr() | kCpsrT);
    b.cpu.setPc(kRam);
    ASSERT_EQ(b.cpu.run(e.code.size() + 1), ArmInterpreter::Exit::Stopped);
}

class CpuEdge : public testing::TestWithParam<std::tuple<Edge, Run>> {};

TEST_P(CpuEdge, EndsAsTheDataSheetSays) {
    const auto& [e, run] = GetParam();
    BareCpu b;
    const bool translated = run == Run::Translated || run == Run::TranslatedFlat;
    b.cpu.setTranslation(translated);
    b.cpu.setFlatTiming(run == Run::InterpretedFlat || run == Run::TranslatedFlat);
    for (std::size_t i = 0; i < e.code.size(); ++i) {
        if (e.thumb)
            std::memcpy(b.ram.data() + 2 * i, &e.code[i], 2);
        else
            std::memcpy(b.ram.data() + 4 * i, &e.code[i], 4);
    }
    if (e.thumb) {
        std::memcpy(b.ram.data() + 2 * e.code.size(), &kThumbLoop, 2);
        std::memcpy(b.ram.data() + (kTarget - kRam), &kThumbLoop, 2);
    } else {
        b.poke(static_cast<std::uint32_t>(4 * e.code.size()), {kArmLoop});
        b.poke(kTarget - kRam, {kArmLoop});
    }
    for (unsigned round = 0; round < (translated ? kRounds : 1); ++round) runOnce(b, e);
    e.check(b);
}

// Supervisor mode with a few flags, I and F set; SPSR_svc a User state.
void supervisor(BareCpu& b, std::uint32_t flags = kN) {
    b.cpu.setCpsr(kSvc | kCpsrI | kCpsrF | flags);
    b.cpu.setSpsr(kUser | kC | kV);
    b.cpu.setBankedReg(CpuMode::User, 13, 0x7777);
    b.cpu.setBankedReg(CpuMode::Supervisor, 13, 0x5555);
}

// TST, TEQ, CMP and CMN with Rd = 15 and S (the old TSTP, TEQP, CMPP and
// CMNP): the data sheet's data processing section has the SPSR of the
// mode moved to the CPSR; no result is written, so PC goes on.  r0 = r1 = 0
// would give Z from the test itself.
std::vector<Edge> pForms() {
    std::vector<Edge> cases;
    const struct {
        const char* name;
        std::uint32_t op;
    } forms[] = {{"tstp", 0xe110f001},
                 {"teqp", 0xe130f001},
                 {"cmpp", 0xe150f001},
                 {"cmnp", 0xe170f001},
                 {"teqp_immediate", 0xe330f000}};
    for (const auto& f : forms)
        cases.push_back({std::string("arm_") + f.name + "_copies_spsr",
                         false,
                         {f.op, 0xe1a0200d},  // mov r2, r13 (the User bank's, once in User mode)
                         [](BareCpu& b) {
                             supervisor(b);
                             b.cpu.setReg(0, 0);
                             b.cpu.setReg(1, 0);
                         },
                         [](const BareCpu& b) {
                             EXPECT_EQ(b.cpu.cpsr(), kUser | kC | kV);
                             EXPECT_EQ(b.cpu.reg(2), 0x7777u);
                             EXPECT_EQ(b.cpu.pc(), kRam + 8);  // past it, at the `b .`
                         }});
    cases.push_back({"arm_tstp_whose_condition_fails_changes_nothing",
                     false,
                     {0x0110f001, 0xe1a0200d},  // tstpeq r0, r1
                     [](BareCpu& b) { supervisor(b); },
                     [](const BareCpu& b) {
                         EXPECT_EQ(b.cpu.cpsr(), kSvc | kCpsrI | kCpsrF | kN);
                         EXPECT_EQ(b.cpu.reg(2), 0x5555u);
                     }});
    // User mode has no SPSR (unpredictable): the CPSR stays as it is, as
    // for the other copies of the SPSR.
    cases.push_back({"arm_tstp_in_user_mode_keeps_the_cpsr",
                     false,
                     {0xe110f001},
                     [](BareCpu& b) {
                         b.cpu.setCpsr(kUser | kN);
                         b.cpu.setReg(0, 0);
                         b.cpu.setReg(1, 0);
                     },
                     [](const BareCpu& b) { EXPECT_EQ(b.cpu.cpsr(), kUser | kN); }});
    cases.push_back({"arm_movs_pc_in_user_mode_keeps_the_cpsr",
                     false,
                     {0xe1b0f000},  // movs pc, r0
                     [](BareCpu& b) {
                         b.cpu.setCpsr(kUser | kZ);
                         b.cpu.setReg(0, kTarget);
                     },
                     [](const BareCpu& b) {
                         EXPECT_EQ(b.cpu.cpsr(), kUser | kZ);
                         EXPECT_EQ(b.cpu.pc(), kTarget);
                     }});
    return cases;
}

// The data sheet's block data transfer section: with writeback, the base is
// written at the end of the second cycle; an STM stores its first
// register in that cycle, so a base first in the list is stored as it was
// and one later as updated; an LDM always overwrites the updated base.
std::vector<Edge> baseInList() {
    return {
        {"arm_stm_base_first_in_list_stores_it_unchanged",
         false,
         {0xe8a00003},  // stmia r0!, {r0, r1}
         [](BareCpu& b) {
             b.cpu.setReg(0, kData);
             b.cpu.setReg(1, 0x11);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kData), kData);
             EXPECT_EQ(word(b, kData + 4), 0x11u);
             EXPECT_EQ(b.cpu.reg(0), kData + 8);
         }},
        {"arm_stm_base_later_in_list_stores_it_updated",
         false,
         {0xe8a10003},  // stmia r1!, {r0, r1}
         [](BareCpu& b) {
             b.cpu.setReg(0, 0x22);
             b.cpu.setReg(1, kData);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kData), 0x22u);
             EXPECT_EQ(word(b, kData + 4), kData + 8);
             EXPECT_EQ(b.cpu.reg(1), kData + 8);
         }},
        {"arm_stm_base_in_list_without_writeback_stores_it",
         false,
         {0xe8810003},  // stmia r1, {r0, r1}
         [](BareCpu& b) { b.cpu.setReg(1, kData); },
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kData + 4), kData);
             EXPECT_EQ(b.cpu.reg(1), kData);
         }},
        {"arm_ldm_base_first_in_list_keeps_the_loaded_value",
         false,
         {0xe8b00003},  // ldmia r0!, {r0, r1}
         [](BareCpu& b) {
             b.cpu.setReg(0, kData);
             put(b, kData, 0xaaaa);
             put(b, kData + 4, 0xbbbb);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.reg(0), 0xaaaau);
             EXPECT_EQ(b.cpu.reg(1), 0xbbbbu);
         }},
        {"arm_ldm_base_later_in_list_keeps_the_loaded_value",
         false,
         {0xe8b10003},  // ldmia r1!, {r0, r1}
         [](BareCpu& b) {
             b.cpu.setReg(1, kData);
             put(b, kData + 4, 0xbbbb);
         },
         [](const BareCpu& b) { EXPECT_EQ(b.cpu.reg(1), 0xbbbbu); }},
    };
}

// An empty list transfers R15 alone and moves the base by 64 bytes, as for
// a list of all 16 registers: IA from the base, IB from base + 4, DA from
// base - 60, DB from base - 64.  STM stores the instruction's address + 12.
std::vector<Edge> emptyLists() {
    std::vector<Edge> cases;
    const struct {
        const char* mode;
        std::uint32_t bits;  // P and U
        std::uint32_t at, after;
    } modes[] = {{"ia", 0x00800000, kListBase, kListBase + 64},
                 {"ib", 0x01800000, kListBase + 4, kListBase + 64},
                 {"da", 0x00000000, kListBase - 60, kListBase - 64},
                 {"db", 0x01000000, kListBase - 64, kListBase - 64}};
    for (const auto& m : modes) {
        const std::uint32_t at = m.at, after = m.after;
        cases.push_back({std::string("arm_stm") + m.mode + "_of_no_registers_stores_pc",
                         false,
                         {0xe8200000 | m.bits},  // stm<mode> r0!, {}
                         [](BareCpu& b) { b.cpu.setReg(0, kListBase); },
                         [at, after](const BareCpu& b) {
                             EXPECT_EQ(word(b, at), kRam + 12);
                             EXPECT_EQ(b.cpu.reg(0), after);
                         }});
        cases.push_back({std::string("arm_ldm") + m.mode + "_of_no_registers_loads_pc",
                         false,
                         {0xe8300000 | m.bits},  // ldm<mode> r0!, {}
                         [at](BareCpu& b) {
                             b.cpu.setReg(0, kListBase);
                             put(b, at, kTarget);
                         },
                         [after](const BareCpu& b) {
                             EXPECT_EQ(b.cpu.pc(), kTarget);
                             EXPECT_EQ(b.cpu.reg(0), after);
                         }});
    }
    return cases;
}

// LDM with S: with PC in the list the SPSR is moved to the CPSR as PC is
// loaded; without it, and in STM, the registers are the User bank's.  The
// data sheet asks for no banked register in the instruction after an LDM
// of the User bank (unpredictable): here the mode's own is read.
std::vector<Edge> userBank() {
    return {
        {"arm_ldm_with_s_and_pc_copies_spsr",
         false,
         {0xe8d08002},  // ldmia r0, {r1, pc}^
         [](BareCpu& b) {
             b.cpu.setCpsr(kIrq | kCpsrI);
             b.cpu.setSpsr(kSvc | kC);
             b.cpu.setReg(0, kData);
             put(b, kData, 0x1234);
             put(b, kData + 4, kTarget);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.cpsr(), kSvc | kC);
             EXPECT_EQ(b.cpu.pc(), kTarget);
             EXPECT_EQ(b.cpu.reg(1), 0x1234u);
         }},
        {"arm_ldm_with_s_without_pc_loads_the_user_bank",
         false,
         {0xe8d06100, 0xe1a01008, 0xe1a0200d},  // ldmia r0, {r8, r13, r14}^; mov r1, r8; mov r2, r13
         [](BareCpu& b) {
             b.cpu.setCpsr(kFiq | kCpsrI | kCpsrF);
             b.cpu.setReg(0, kData);
             b.cpu.setReg(8, 0xf8);
             b.cpu.setReg(13, 0xfd);
             put(b, kData, 0x88);
             put(b, kData + 4, 0xdd);
             put(b, kData + 8, 0xee);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.bankedReg(CpuMode::User, 8), 0x88u);
             EXPECT_EQ(b.cpu.bankedReg(CpuMode::User, 13), 0xddu);
             EXPECT_EQ(b.cpu.bankedReg(CpuMode::User, 14), 0xeeu);
             EXPECT_EQ(b.cpu.reg(1), 0xf8u);
             EXPECT_EQ(b.cpu.reg(2), 0xfdu);
         }},
        {"arm_stm_with_s_stores_the_user_bank",
         false,
         {0xe8c02100},  // stmia r0, {r8, r13}^
         [](BareCpu& b) {
             b.cpu.setCpsr(kFiq | kCpsrI | kCpsrF);
             b.cpu.setBankedReg(CpuMode::User, 8, 0x88);
             b.cpu.setBankedReg(CpuMode::User, 13, 0xdd);
             b.cpu.setReg(0, kData);
             b.cpu.setReg(8, 0xf8);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kData), 0x88u);
             EXPECT_EQ(word(b, kData + 4), 0xddu);
         }},
    };
}

// The data sheet's single data transfer section: a word load from an
// address off a word boundary rotates the word so that the addressed byte
// is the lowest.  Halfword loads off a halfword boundary are unpredictable:
// here LDRH rotates the aligned halfword the same way and LDRSH loads the
// sign-extended byte.  SWP loads as LDR does and stores the word aligned;
// SWPB swaps the byte.  Memory at kData holds 0x44338211.
std::vector<Edge> unaligned() {
    const auto memory = [](std::uint32_t address) {
        return [address](BareCpu& b) {
            put(b, kData, 0x44338211);
            b.cpu.setReg(0, address);
            b.cpu.setReg(2, 0x99);
        };
    };
    const auto r1Is = [](std::uint32_t value) { return [value](const BareCpu& b) { EXPECT_EQ(b.cpu.reg(1), value); }; };
    return {
        {"arm_ldr_from_byte_1_rotates_by_8", false, {0xe5901000}, memory(kData + 1), r1Is(0x11443382)},
        {"arm_ldr_from_byte_2_rotates_by_16", false, {0xe5901000}, memory(kData + 2), r1Is(0x82114433)},
        {"arm_ldr_from_byte_3_rotates_by_24", false, {0xe5901000}, memory(kData + 3), r1Is(0x33821144)},
        {"arm_ldrh_from_an_odd_address_rotates_the_halfword", false, {0xe1d010b0}, memory(kData + 1), r1Is(0x11000082)},
        {"arm_ldrsh_from_an_odd_address_loads_the_signed_byte",
         false,
         {0xe1d010f0},
         memory(kData + 1),
         r1Is(0xffffff82)},
        {"arm_ldrsb_sign_extends", false, {0xe1d010d0}, memory(kData + 1), r1Is(0xffffff82)},
        {"arm_strh_to_an_odd_address_stores_the_aligned_halfword",
         false,
         {0xe1c020b0},  // strh r2, [r0]
         memory(kData + 1),
         [](const BareCpu& b) { EXPECT_EQ(word(b, kData), 0x44330099u); }},
        {"arm_swp_at_byte_2_rotates_the_load_and_stores_aligned",
         false,
         {0xe1001092},  // swp r1, r2, [r0]
         memory(kData + 2),
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.reg(1), 0x82114433u);
             EXPECT_EQ(word(b, kData), 0x99u);
         }},
        {"arm_swpb_swaps_the_byte",
         false,
         {0xe1401092},  // swpb r1, r2, [r0]
         memory(kData + 1),
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.reg(1), 0x82u);
             EXPECT_EQ(word(b, kData), 0x44339911u);
         }},
        {"thumb_ldrh_from_an_odd_address_rotates_the_halfword", true, {0x8801}, memory(kData + 1), r1Is(0x11000082)},
        {"thumb_ldrsh_from_an_odd_address_loads_the_signed_byte",
         true,
         {0x5e81},  // ldrsh r1, [r0, r2]
         [](BareCpu& b) {
             put(b, kData, 0x44338211);
             b.cpu.setReg(0, kData + 1);
             b.cpu.setReg(2, 0);
         },
         r1Is(0xffffff82)},
    };
}

// The data sheet's PSR transfer section: in User mode only the flags
// field of the CPSR is written; the PSRs hold bits 31:28 and 7:0 only; and
// the T bit is not changed by MSR (unpredictable: kept).  User and System
// mode have no SPSR: MSR of it is dropped and MRS of it reads the CPSR
// (unpredictable).
std::vector<Edge> statusTransfers() {
    const auto cpsrIs = [](std::uint32_t value) {
        return [value](const BareCpu& b) { EXPECT_EQ(b.cpu.cpsr(), value); };
    };
    return {
        {"arm_msr_cpsr_in_user_mode_writes_the_flags_only",
         false,
         {0xe129f000},  // msr cpsr_fc, r0
         [](BareCpu& b) {
             b.cpu.setCpsr(kUser);
             b.cpu.setReg(0, 0xf00000d3);
         },
         cpsrIs(kUser | kN | kZ | kC | kV)},
        {"arm_msr_cpsr_control_switches_mode",
         false,
         {0xe321f0d2},  // msr cpsr_c, #0xd2
         [](BareCpu& b) { supervisor(b, kZ); },
         cpsrIs(kIrq | kCpsrI | kCpsrF | kZ)},
        {"arm_msr_cpsr_keeps_t_and_the_reserved_bits",
         false,
         {0xe12ff000},  // msr cpsr_fsxc, r0
         [](BareCpu& b) {
             supervisor(b);
             b.cpu.setReg(0, 0xafffff33);
         },
         cpsrIs(kSvc | kN | kC)},
        {"arm_msr_spsr_flags_writes_the_flags_field",
         false,
         {0xe168f000},  // msr spsr_f, r0
         [](BareCpu& b) {
             supervisor(b);
             b.cpu.setReg(0, 0x50000000);
         },
         [](const BareCpu& b) { EXPECT_EQ(b.cpu.spsr(), kUser | kZ | kV); }},
        {"arm_msr_spsr_writes_t_but_not_the_reserved_bits",
         false,
         {0xe16ff000},  // msr spsr_fsxc, r0
         [](BareCpu& b) {
             supervisor(b);
             b.cpu.setReg(0, 0xffffffff);
         },
         [](const BareCpu& b) { EXPECT_EQ(b.cpu.spsr(), 0xf00000ffu); }},
        {"arm_msr_spsr_in_system_mode_is_dropped",
         false,
         {0xe16ff000, 0xe14f1000},  // msr spsr_fsxc, r0; mrs r1, spsr
         [](BareCpu& b) {
             b.cpu.setCpsr(kSystem | kZ);
             b.cpu.setReg(0, 0xffffffff);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.cpsr(), kSystem | kZ);
             EXPECT_EQ(b.cpu.reg(1), kSystem | kZ);
         }},
    };
}

// The data sheet's multiply sections: MUL and MLA set N and Z from the
// result and C to a meaningless value, V unaffected; the long multiplies set
// N and Z from the 64-bit result, C and V meaningless.  The meaningless
// flags are kept here.  C and V are set before each.
std::vector<Edge> multiplies() {
    const auto operands = [](std::uint32_t a, std::uint32_t b2, std::uint32_t c = 0) {
        return [a, b2, c](BareCpu& b) {
            b.cpu.setCpsr(kSvc | kC | kV);
            b.cpu.setReg(1, a);
            b.cpu.setReg(2, b2);
            b.cpu.setReg(3, c);
        };
    };
    const auto flags = [](std::uint32_t nz, std::uint32_t r0, std::uint32_t r1) {
        return [nz, r0, r1](const BareCpu& b) {
            EXPECT_EQ(b.cpu.cpsr() & ~kCpsrT, kSvc | kC | kV | nz);
            EXPECT_EQ(b.cpu.reg(0), r0);
            EXPECT_EQ(b.cpu.reg(1), r1);
        };
    };
    return {
        // 0x10000 * 0x10000 = 2^32: 0 in 32 bits.
        {"arm_muls_of_a_zero_result_sets_z", false, {0xe0100291}, operands(0x10000, 0x10000), flags(kZ, 0, 0x10000)},
        {"arm_muls_of_a_negative_result_sets_n",
         false,
         {0xe0100291},
         operands(0xffffffff, 2),
         flags(kN, 0xfffffffe, 0xffffffff)},
        {"arm_mlas_sets_z_from_the_sum", false, {0xe0303291}, operands(3, 4, 0xfffffff4), flags(kZ, 0, 3)},
        // r1:r0 = 2^31 * 2 = 2^32: the low word 0, the result not.
        {"arm_umulls_sets_z_from_all_64_bits",
         false,
         {0xe0910392},  // umulls r0, r1, r2, r3
         operands(0, 0x80000000, 2),
         flags(0, 0, 1)},
        {"arm_smulls_sets_n_from_bit_63",
         false,
         {0xe0d10392},
         operands(0, 0xffffffff, 1),
         flags(kN, 0xffffffff, 0xffffffff)},
        {"thumb_mul_sets_n_and_z_and_keeps_c_and_v",
         true,
         {0x4348},  // muls r0, r1: r0 = 0 * r1
         [](BareCpu& b) {
             b.cpu.setCpsr(kSvc | kC | kV);
             b.cpu.setReg(0, 0);
             b.cpu.setReg(1, 5);
         },
         flags(kZ, 0, 5)},
    };
}

// The data sheet's shifts by a register: the bottom byte is the amount;
// 0 leaves the value and C; LSL by 32 gives 0 with C bit 0, by more 0 and
// C 0; LSR by 32 gives 0 with C bit 31, by more 0 and C 0; ASR by 32 or
// more fills with bit 31, C bit 31; ROR by 32 leaves the value with C
// bit 31, by more than 32 rotates by the amount less 32 (modulo 32).
// `movs r0, r1, <shift> r2` of r1 = 0x80000001; C is clear before but for
// the shift by 0.
std::vector<Edge> registerShifts() {
    std::vector<Edge> cases;
    const struct {
        const char* name;
        std::uint32_t type;  // bits 6:5
        std::uint32_t amount, result;
        bool carry;
    } shifts[] = {
        {"lsl_by_0", 0, 0, 0x80000001, true},   {"lsl_by_32", 0, 32, 0, true},
        {"lsl_by_33", 0, 33, 0, false},         {"lsl_by_256_is_by_0", 0, 0x100, 0x80000001, true},
        {"lsr_by_32", 1, 32, 0, true},          {"lsr_by_33", 1, 33, 0, false},
        {"asr_by_32", 2, 32, 0xffffffff, true}, {"asr_by_200", 2, 200, 0xffffffff, true},
        {"ror_by_32", 3, 32, 0x80000001, true}, {"ror_by_33", 3, 33, 0xc0000000, true},
        {"ror_by_64", 3, 64, 0x80000001, true},
    };
    for (const auto& s : shifts) {
        const bool carryIn = s.amount % 256 == 0;
        const std::uint32_t amount = s.amount, result = s.result, nz = (result >> 31 ? kN : 0) | (result ? 0 : kZ),
                            c = s.carry ? kC : 0;
        const auto setUp = [carryIn, amount](BareCpu& b) {
            b.cpu.setCpsr(kSvc | (carryIn ? kC : 0));
            b.cpu.setReg(1, 0x80000001);
            b.cpu.setReg(2, amount);
        };
        const auto check = [result, nz, c](const BareCpu& b) {
            EXPECT_EQ(b.cpu.reg(0), result);
            EXPECT_EQ(b.cpu.cpsr() & ~kCpsrT, kSvc | nz | c);
        };
        cases.push_back({std::string("arm_") + s.name, false, {0xe1b00211 | s.type << 5}, setUp, check});
        // Thumb's LSL, LSR, ASR and ROR rd, rs are MOVS rd, rd, <shift> rs.
        constexpr std::uint16_t thumbOps[] = {0x4090, 0x40d0, 0x4110, 0x41d0};
        cases.push_back({std::string("thumb_") + s.name,
                         true,
                         {thumbOps[s.type]},
                         [setUp](BareCpu& b) {
                             setUp(b);
                             b.cpu.setReg(0, 0x80000001);
                         },
                         check});
    }
    // A shift by a register takes an extra cycle, in which PC moves on: Rn
    // reads as the instruction's address + 12 (Rm too:
    // cpu_pc_operand_test.cpp).
    cases.push_back({"arm_pc_as_rn_with_a_register_shift_reads_12_ahead",
                     false,
                     {0xe08f0211},  // add r0, pc, r1, lsl r2
                     [](BareCpu& b) {
                         b.cpu.setReg(1, 0);
                         b.cpu.setReg(2, 0);
                     },
                     [](const BareCpu& b) { EXPECT_EQ(b.cpu.reg(0), kRam + 12); }});
    // Rs = 15 is unpredictable: it reads the address + 8, whose bottom byte
    // 8 shifts r1 = 1 to 0x100.
    cases.push_back({"arm_pc_as_rs_reads_8_ahead",
                     false,
                     {0xe1a00f11},  // mov r0, r1, lsl pc
                     [](BareCpu& b) { b.cpu.setReg(1, 1); },
                     [](const BareCpu& b) { EXPECT_EQ(b.cpu.reg(0), 0x100u); }});
    return cases;
}

// Thumb's lists as ARM's: PUSH is STMDB SP!, POP is LDMIA SP!, STMIA and
// LDMIA write back.  An empty list (unpredictable in Thumb) moves PC and
// the base by 64 bytes as in ARM; PC is stored as the instruction's
// address + 6.  An unaligned base reaches the words its addresses lie in.
std::vector<Edge> thumbLists() {
    const auto at = [](unsigned r, std::uint32_t loaded = 0) {
        return [r, loaded](BareCpu& b) {
            b.cpu.setReg(static_cast<int>(r), kListBase);
            put(b, kListBase, loaded);
            put(b, kListBase + 4, 0xbbbb);
        };
    };
    return {
        {"thumb_push_of_no_registers_stores_pc",
         true,
         {0xb400},
         at(13),
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kListBase - 64), kRam + 6);
             EXPECT_EQ(b.cpu.reg(13), kListBase - 64);
         }},
        {"thumb_pop_of_no_registers_loads_pc",
         true,
         {0xbc00},
         at(13, kTarget | 1),
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.pc(), kTarget);
             EXPECT_TRUE(b.cpu.thumb());
             EXPECT_EQ(b.cpu.reg(13), kListBase + 64);
         }},
        {"thumb_stmia_of_no_registers_stores_pc",
         true,
         {0xc000},
         at(0),
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kListBase), kRam + 6);
             EXPECT_EQ(b.cpu.reg(0), kListBase + 64);
         }},
        {"thumb_ldmia_of_no_registers_loads_pc",
         true,
         {0xc800},
         at(0, kTarget),
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.pc(), kTarget);
             EXPECT_EQ(b.cpu.reg(0), kListBase + 64);
         }},
        {"thumb_stmia_base_first_in_list_stores_it_unchanged",
         true,
         {0xc003},  // stmia r0!, {r0, r1}
         at(0),
         [](const BareCpu& b) { EXPECT_EQ(word(b, kListBase), kListBase); }},
        {"thumb_stmia_base_later_in_list_stores_it_updated",
         true,
         {0xc103},  // stmia r1!, {r0, r1}
         at(1),
         [](const BareCpu& b) { EXPECT_EQ(word(b, kListBase + 4), kListBase + 8); }},
        {"thumb_stmia_from_an_unaligned_base_stores_the_words_it_lies_in",
         true,
         {0xc006},  // stmia r0!, {r1, r2}
         [](BareCpu& b) {
             b.cpu.setReg(0, kListBase + 2);
             b.cpu.setReg(1, 0x1111);
             b.cpu.setReg(2, 0x2222);
         },
         [](const BareCpu& b) {
             EXPECT_EQ(word(b, kListBase), 0x1111u);
             EXPECT_EQ(word(b, kListBase + 4), 0x2222u);
             EXPECT_EQ(b.cpu.reg(0), kListBase + 10);
         }},
        {"thumb_ldmia_base_in_list_keeps_the_loaded_value",
         true,
         {0xc803},  // ldmia r0!, {r0, r1}
         at(0, 0xaaaa),
         [](const BareCpu& b) {
             EXPECT_EQ(b.cpu.reg(0), 0xaaaau);
             EXPECT_EQ(b.cpu.reg(1), 0xbbbbu);
         }},
    };
}

std::vector<Edge> allEdges() {
    std::vector<Edge> all;
    for (auto group : {pForms(), baseInList(), emptyLists(), userBank(), unaligned(), statusTransfers(), multiplies(),
                       registerShifts(), thumbLists()})
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

std::string caseName(const testing::TestParamInfo<std::tuple<Edge, Run>>& info) {
    static const char* const kRuns[] = {"interpreted", "interpreted_flat", "translated", "translated_flat"};
    return std::get<0>(info.param).name + "_" + kRuns[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(DataSheet, CpuEdge,
                         testing::Combine(testing::ValuesIn(allEdges()),
                                          testing::Values(Run::Interpreted, Run::InterpretedFlat, Run::Translated,
                                                          Run::TranslatedFlat)),
                         caseName);

}  // namespace
}  // namespace emu
