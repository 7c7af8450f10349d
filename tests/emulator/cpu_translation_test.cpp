// Hot ARM blocks run as host code: what the interpreter's run of the same
// program does must come out the same, register, memory and cycle alike,
// where the translated code has to hand over (a data abort, a store into
// its own code, a watched store) and when translations are dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/timing.h"
#include "cpu/arm7tdmi.h"

namespace emu {
namespace {

constexpr std::uint32_t kVectors = 0x00000000;
constexpr std::uint32_t kRam = 0x0c000000;
constexpr std::uint32_t kUnmapped = 0x0a000000;

struct BareCpu {
    BareCpu(bool translating, bool flat) : bus(log, [] { return std::string("test"); }) {
        log.setSink(nullptr);
        cpu.setTranslation(translating);
        cpu.setFlatTiming(flat);
        cpu.mapMemory(kVectors, vectors.data(), static_cast<std::uint32_t>(vectors.size()), true);
        cpu.mapMemory(kRam, ram.data(), static_cast<std::uint32_t>(ram.size()), true);
        cpu.setPc(kRam);
        timing.setSliceEnd(seconds(1));
    }
    void poke(std::vector<std::uint8_t>& memory, std::uint32_t offset, const std::vector<std::uint32_t>& words) {
        std::memcpy(memory.data() + offset, words.data(), 4 * words.size());
    }

    Log log;
    Timing timing;
    Bus bus;
    Arm7tdmi cpu{timing, bus};
    std::vector<std::uint8_t> vectors = std::vector<std::uint8_t>(1u << 16);
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(1u << 16);
};

// The same program on a translating core and on an interpreting one.
class CpuTranslated : public testing::TestWithParam<bool> {
protected:
    CpuTranslated() : translated_(true, GetParam()), interpreted_(false, GetParam()) {}

    template <typename F>
    void each(F f) {
        f(translated_);
        f(interpreted_);
    }
    void run(std::uint64_t instructions) {
        each([&](BareCpu& b) { EXPECT_EQ(b.cpu.run(instructions), Arm7tdmi::Exit::Stopped); });
    }
    void expectAlike() {
        const Arm7tdmi &t = translated_.cpu, &i = interpreted_.cpu;
        EXPECT_EQ(std::memcmp(&t.state(), &i.state(), sizeof(CpuState)), 0);
        EXPECT_EQ(t.cycles(), i.cycles());
        EXPECT_EQ(t.instructions(), i.instructions());
        EXPECT_EQ(t.refills(), i.refills());
        EXPECT_EQ(translated_.ram, interpreted_.ram);
    }

    BareCpu translated_, interpreted_;
};

// str r3, [r7] aborts in the 25th time round, in host code by then; the
// handler points r7 at RAM and retries it.
TEST_P(CpuTranslated, ADataAbortInTranslatedCodeIsTakenAtItsInstruction) {
    each([](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xe2833001,  // add r3, r3, #1
                   0xe3530019,  // cmp r3, #25
                   0x01a07008,  // moveq r7, r8
                   0xe5873000,  // str r3, [r7]
                   0xe2866001,  // add r6, r6, #1
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffff8,  // bne 0
                   0xeafffffe,  // b .
               });
        b.poke(b.vectors, 0x10,
               {
                   0xe1a07009,  // mov r7, r9
                   0xe28aa001,  // add r10, r10, #1
                   0xe25ef008,  // subs pc, lr, #8
               });
        b.cpu.setReg(4, 40);
        b.cpu.setReg(7, kRam + 0x8000);
        b.cpu.setReg(8, kUnmapped);
        b.cpu.setReg(9, kRam + 0x9000);
    });
    run(40 * 7 + 3 + 20);
    expectAlike();
    EXPECT_EQ(translated_.cpu.reg(10), 1u);  // one abort
    EXPECT_EQ(translated_.cpu.reg(6), 40u);
    EXPECT_EQ(translated_.cpu.pc(), kRam + 0x1c);
    EXPECT_EQ(translated_.cpu.cpsr() & kCpsrModeMask, static_cast<std::uint32_t>(CpuMode::Supervisor));
    std::uint32_t stored = 0;
    std::memcpy(&stored, translated_.ram.data() + 0x9000, 4);
    EXPECT_EQ(stored, 40u);
}

// From the 30th time round, the loop's store rewrites the mov after it in
// the block: mov r2, #2 becomes mov r2, #5.
TEST_P(CpuTranslated, AStoreIntoTranslatedCodeRunsTheStoredInstruction) {
    each([](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xe2833001,  // add r3, r3, #1
                   0xe353001e,  // cmp r3, #30
                   0x05801000,  // streq r1, [r0]
                   0xe3a02002,  // mov r2, #2
                   0xe0866002,  // add r6, r6, r2
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffff8,  // bne 0
                   0xeafffffe,  // b .
               });
        b.cpu.setReg(0, kRam + 12);
        b.cpu.setReg(1, 0xe3a02005);  // mov r2, #5
        b.cpu.setReg(4, 40);
    });
    run(40 * 7 + 2);
    expectAlike();
    EXPECT_EQ(translated_.cpu.reg(6), 29u * 2 + 11u * 5);
    EXPECT_EQ(translated_.cpu.pc(), kRam + 0x1c);
}

// A watched store in host code tells whether it changed memory.
TEST_P(CpuTranslated, AWatchedStoreInTranslatedCodeTellsWhetherItChangedMemory) {
    each([](BareCpu& b) {
        b.poke(b.ram, 0,
               {
                   0xe5801000,  // str r1, [r0]
                   0xe2544001,  // subs r4, r4, #1
                   0x1afffffc,  // bne 0
                   0xeafffffe,  // b .
               });
        b.cpu.setReg(0, kRam + 0x8000);
        b.cpu.setReg(1, 7);
        b.cpu.setReg(4, 1000);
    });
    run(3 * 40);  // hot by now, and memory holds 7
    each([](BareCpu& b) { b.cpu.watchChanges(); });
    run(3 * 40);
    EXPECT_FALSE(translated_.cpu.changed());
    each([](BareCpu& b) { b.cpu.setReg(1, 8); });
    run(3 * 40);
    EXPECT_TRUE(translated_.cpu.changed());
    EXPECT_EQ(interpreted_.cpu.changed(), translated_.cpu.changed());
    expectAlike();
}

INSTANTIATE_TEST_SUITE_P(Timings, CpuTranslated, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flat" : "DataSheet"; });

// Translations made before the translator was switched off and on again
// are not run.
TEST(CpuTranslation, SwitchingTranslationOffAndOnForgetsWhatWasTranslated) {
    BareCpu b(true, false);
    b.poke(b.ram, 0,
           {
               0xe2833001,  // add r3, r3, #1
               0xeafffffd,  // b 0
           });
    b.cpu.run(200);
    b.cpu.setTranslation(false);
    EXPECT_FALSE(b.cpu.translating());
    b.cpu.setTranslation(true);
    b.cpu.run(200);
    EXPECT_EQ(b.cpu.reg(3), 200u);
}

}  // namespace
}  // namespace emu
