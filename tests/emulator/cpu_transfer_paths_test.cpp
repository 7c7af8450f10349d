// The core's loads and stores reach host memory two ways: at once, where the
// whole transfer lies in one page of RAM and no change is watched, and
// otherwise access by access through the core's memory path (a list across
// two pages, a store while changes are watched).  Both must leave the same
// registers, memory and cycles.  Likewise a single transfer to a device
// register goes to the bus straight where I/O windows cover its page whole,
// through the memory path where they cover part of it.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/log.h"
#include "core/peripheral.h"
#include "core/timing.h"
#include "cpu/interpreter/arm_interpreter.h"

namespace emu {
namespace {

constexpr std::uint32_t kRam = 0x0c000000;
constexpr std::uint32_t kCode = kRam + 0x100;
constexpr std::uint32_t kInPage = kRam + 0x8000;
constexpr std::uint32_t kPageEnd = kRam + ArmInterpreter::kPageSize;
constexpr std::uint32_t kWindow = 0x80;  // compared bytes, from 0x40 below the transfer

struct Outcome {
    std::uint32_t regs[16];
    std::uint32_t userSpLr[2];
    std::vector<std::uint8_t> window;
    std::uint64_t cycles;
};

// Runs `op` once in Supervisor mode, its base register `rn` at `base`, the
// other registers holding values no address has; the window holds a
// pattern.
Outcome runOnce(std::uint32_t op, unsigned rn, std::uint32_t base, std::uint32_t low, bool watched) {
    Log log;
    log.setSink(nullptr);
    Timing timing;
    Bus bus(log, [] { return std::string("test"); });
    ArmInterpreter cpu(timing, bus);
    std::vector<std::uint8_t> ram(2 * ArmInterpreter::kPageSize);
    cpu.mapMemory(kRam, ram.data(), static_cast<std::uint32_t>(ram.size()), true);
    const std::uint32_t from = low - kWindow / 2 - kRam;
    for (std::uint32_t i = 0; i < kWindow; ++i) ram[from + i] = static_cast<std::uint8_t>(7 * i + 3);
    std::memcpy(ram.data() + (kCode - kRam), &op, 4);
    for (int i = 0; i < 15; ++i) cpu.setReg(i, 0xa0000000u + 0x01010101u * static_cast<std::uint32_t>(i));
    cpu.setBankedReg(CpuMode::User, 13, 0xb0000013);
    cpu.setBankedReg(CpuMode::User, 14, 0xb0000014);
    cpu.setReg(static_cast<int>(rn), base);
    cpu.setPc(kCode);
    timing.setSliceEnd(seconds(1));
    if (watched) cpu.watchChanges();
    cpu.run(1);
    Outcome out{};
    for (int i = 0; i < 16; ++i) out.regs[i] = cpu.reg(i);
    out.userSpLr[0] = cpu.bankedReg(CpuMode::User, 13);
    out.userSpLr[1] = cpu.bankedReg(CpuMode::User, 14);
    out.window.assign(ram.begin() + from, ram.begin() + from + kWindow);
    out.cycles = cpu.cycles();
    return out;
}

struct Transfer {
    const char* name;
    std::uint32_t op;
};
void PrintTo(const Transfer& t, std::ostream* os) { *os << t.name; }

unsigned baseOf(std::uint32_t op) { return (op >> 16) & 15; }
bool isLoad(std::uint32_t op) { return op & (1u << 20); }

// A block transfer's base such that its lowest address is `low`.
std::uint32_t blockBase(std::uint32_t op, std::uint32_t low) {
    const std::uint32_t bytes = 4 * static_cast<std::uint32_t>(std::popcount(op & 0xffff));
    const bool p = op & (1u << 24), u = op & (1u << 23);
    if (u) return p ? low - 4 : low;
    return p ? low + bytes : low + bytes - 4;
}

// The base as the registers' comparison sees it: relative to where it
// started, unless the transfer loaded it.
std::uint32_t relativeBase(const Outcome& o, std::uint32_t op, std::uint32_t base) {
    const unsigned rn = baseOf(op);
    const bool loaded = isLoad(op) && (op >> rn) & 1;
    return loaded ? o.regs[rn] : o.regs[rn] - base;
}

void expectSame(const Outcome& a, const Outcome& b, std::uint32_t op, std::uint32_t baseA, std::uint32_t baseB) {
    for (unsigned i = 0; i < 16; ++i) {
        if (i == baseOf(op)) continue;
        EXPECT_EQ(a.regs[i], b.regs[i]) << "r" << i;
    }
    EXPECT_EQ(a.userSpLr[0], b.userSpLr[0]);
    EXPECT_EQ(a.userSpLr[1], b.userSpLr[1]);
    EXPECT_EQ(relativeBase(a, op, baseA), relativeBase(b, op, baseB)) << "the base";
    EXPECT_EQ(a.window, b.window);
    EXPECT_EQ(a.cycles, b.cycles);
}

class LoadMultiple : public ::testing::TestWithParam<Transfer> {};

// The same list within a page and across the end of one.
TEST_P(LoadMultiple, LeavesTheSameWithinAPageAsAcrossTwo) {
    const std::uint32_t op = GetParam().op;
    const std::uint32_t low = kPageEnd - 4;  // the second word on the next page
    const std::uint32_t inPage = blockBase(op, kInPage), across = blockBase(op, low);
    expectSame(runOnce(op, baseOf(op), inPage, kInPage, false), runOnce(op, baseOf(op), across, low, false), op, inPage,
               across);
}

INSTANTIATE_TEST_SUITE_P(Forms, LoadMultiple,
                         ::testing::Values(Transfer{"LdmFrameWithBaseInList", 0xe89d6800},     // ldmia sp, {fp, sp, lr}
                                           Transfer{"LdmWritebackOfALoadedBase", 0xe8b00003},  // ldmia r0!, {r0, r1}
                                           Transfer{"LdmdbWritebackIntoPc", 0xe9328018},  // ldmdb r2!, {r3, r4, pc}
                                           Transfer{"LdmibPair", 0xe9920018},             // ldmib r2, {r3, r4}
                                           Transfer{"LdmdaThree", 0xe8120038},            // ldmda r2, {r3, r4, r5}
                                           Transfer{"LdmUserBank", 0xe8d26000}),          // ldmia r2, {sp, lr}^
                         [](const auto& info) { return std::string(info.param.name); });

class Store : public ::testing::TestWithParam<Transfer> {};

// A watched store compares what it overwrites, so it goes the access path.
TEST_P(Store, LeavesTheSameWatchedAsNot) {
    const std::uint32_t op = GetParam().op;
    const bool block = ((op >> 25) & 7) == 4;
    const std::uint32_t base = block ? blockBase(op, kInPage) : kInPage;
    expectSame(runOnce(op, baseOf(op), base, kInPage, false), runOnce(op, baseOf(op), base, kInPage, true), op, base,
               base);
}

INSTANTIATE_TEST_SUITE_P(Forms, Store,
                         ::testing::Values(Transfer{"PushOfAFrameWithPc", 0xe92dd800},  // stmdb sp!, {fp, ip, lr, pc}
                                           Transfer{"StmBaseFirstInList", 0xe8a00007},  // stmia r0!, {r0, r1, r2}
                                           Transfer{"StmBaseLaterInList", 0xe8a10007},  // stmia r1!, {r0, r1, r2}
                                           Transfer{"StmdaWriteback", 0xe8220038},      // stmda r2!, {r3, r4, r5}
                                           Transfer{"StmUserBank", 0xe8c26000},         // stmia r2, {sp, lr}^
                                           Transfer{"StrbPreIndexed", 0xe5e23001},      // strb r3, [r2, #1]!
                                           Transfer{"StrPcPostIndexed", 0xe482f004}),   // str pc, [r2], #4
                         [](const auto& info) { return std::string(info.param.name); });

// The words of a list go to word addresses, the base's bits 1:0 aside, on
// either path.
TEST(StoreMultiple, AnUnalignedBaseStoresAlignedWordsOnEitherPath) {
    const std::uint32_t op = 0xe8820038;  // stmia r2, {r3, r4, r5}
    const Outcome host = runOnce(op, 2, kInPage + 2, kInPage, false);
    expectSame(host, runOnce(op, 2, kInPage + 2, kInPage, true), op, kInPage + 2, kInPage + 2);
    std::uint32_t first = 0;
    std::memcpy(&first, host.window.data() + kWindow / 2, 4);
    EXPECT_EQ(first, host.regs[3]);
}

// Records the accesses it is given; reads return a word made from the offset.
class Recorder : public Peripheral {
public:
    const char* name() const override { return "recorder"; }
    void reset() override {}
    std::uint32_t read(std::uint32_t offset, unsigned size) override {
        accesses.push_back({offset, 0, size, false});
        return 0x0c000000 | offset << 8 | size;
    }
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override {
        accesses.push_back({offset, value, size, true});
    }
    std::uint32_t peek(std::uint32_t) const override { return 0; }

    struct Access {
        std::uint32_t offset, value;
        unsigned size;
        bool write;
        bool operator==(const Access&) const = default;
    };
    std::vector<Access> accesses;
};

struct IoOutcome {
    std::uint32_t regs[16];
    std::uint64_t cycles;
    std::vector<Recorder::Access> accesses;
};

// Runs `op` once with r2 0x100 into a device's window of `size` bytes at
// `window`.
IoOutcome runOnIo(std::uint32_t op, std::uint32_t window, std::uint32_t size) {
    Log log;
    log.setSink(nullptr);
    Timing timing;
    Bus bus(log, [] { return std::string("test"); });
    Recorder device;
    bus.attach(window, size, device);
    ArmInterpreter cpu(timing, bus);
    std::vector<std::uint8_t> ram(ArmInterpreter::kPageSize);
    cpu.mapMemory(kRam, ram.data(), static_cast<std::uint32_t>(ram.size()), true);
    cpu.mapIo(window, size);
    std::memcpy(ram.data() + (kCode - kRam), &op, 4);
    for (int i = 0; i < 15; ++i) cpu.setReg(i, 0xa0000000u + 0x01010101u * static_cast<std::uint32_t>(i));
    cpu.setReg(2, window + 0x100);
    cpu.setPc(kCode);
    timing.setSliceEnd(seconds(1));
    cpu.run(1);
    IoOutcome out{};
    for (int i = 0; i < 16; ++i) out.regs[i] = cpu.reg(i);
    out.regs[2] -= window;
    out.cycles = cpu.cycles();
    out.accesses = device.accesses;
    return out;
}

class RegisterTransfer : public ::testing::TestWithParam<Transfer> {};

TEST_P(RegisterTransfer, LeavesTheSameOnAPageOfRegistersAsOnAPageShared) {
    const std::uint32_t op = GetParam().op;
    const IoOutcome whole = runOnIo(op, 0x01c10000, ArmInterpreter::kPageSize);
    const IoOutcome part = runOnIo(op, 0x02140000, 0x1000);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(whole.regs[i], part.regs[i]) << "r" << i;
    EXPECT_EQ(whole.cycles, part.cycles);
    EXPECT_EQ(whole.accesses, part.accesses);
    EXPECT_EQ(whole.accesses.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, RegisterTransfer,
                         ::testing::Values(Transfer{"LdrPreIndexed", 0xe5b23004},    // ldr r3, [r2, #4]!
                                           Transfer{"LdrbPostIndexed", 0xe4d23001},  // ldrb r3, [r2], #1
                                           Transfer{"LdrIntoPc", 0xe592f000},        // ldr pc, [r2]
                                           Transfer{"Str", 0xe5823008},              // str r3, [r2, #8]
                                           Transfer{"StrbDown", 0xe5623001}),        // strb r3, [r2, #-1]!
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emu
