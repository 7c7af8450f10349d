// The zero-wait DMA model at register level: set up a channel, start it,
// advance virtual time by exact amounts and look at the current registers,
// the memory and the interrupt request.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "board/memory_map.h"
#include "soc/interrupt_controller.h"
#include "soc/zdma.h"

namespace emu {
namespace {

using board::kRamBase;
using enum Zdma::Register;
// The firmware's fixed bits: ZDIDES 31:30 = 10, ZDICNT 31:24 = 0x24, enable.
constexpr std::uint32_t kDestOption = 0x80000000, kMode = 0x24000000, kEnable = 0x00100000;
constexpr std::uint32_t kByte = 0u << 30, kWord = 2u << 30;
constexpr std::uint32_t kInc = 1u << 28, kDec = 2u << 28, kFixed = 3u << 28;

class ZdmaTest : public ::testing::Test {
protected:
    ZdmaTest()
        : bus(log, [] { return std::string("test"); }),
          ram(0x10000),
          intc(bus, timing),
          zdma(bus, timing,
               [this](std::uint32_t a, std::uint32_t n) -> std::uint8_t* {
                   if (a < kRamBase || a + n > kRamBase + ram.size()) return nullptr;
                   return ram.data() + (a - kRamBase);
               },
               {intc.line(InterruptSource::Zdma0), intc.line(InterruptSource::Zdma1)}) {
        log.setSink(nullptr);
        std::iota(ram.begin(), ram.end(), 0);  // byte k holds k mod 256
    }

    // Programs channel `ch` as the firmware does and starts it.
    void start(std::uint32_t src, std::uint32_t dst, std::uint32_t count, std::uint32_t srcBits, std::uint32_t dstBits,
               std::uint32_t countBits = kMode, int ch = 0) {
        std::uint32_t base = ch * Zdma::kChannelStride;
        zdma.write(base + ZDISRC, srcBits | src, 4);
        zdma.write(base + ZDIDES, kDestOption | dstBits | dst, 4);
        zdma.write(base + ZDICNT, countBits | count, 4);
        zdma.write(base + ZDICNT, zdma.read(base + ZDICNT, 4) | kEnable, 4);
        zdma.write(base + ZDCON, 1, 4);
    }
    std::uint32_t reg(std::uint32_t offset, int ch = 0) { return zdma.read(ch * Zdma::kChannelStride + offset, 4); }
    // Lets `units` unit times pass and fires what is due.
    void advance(std::uint64_t units) {
        timing.idleUntil(timing.now() + units * cyclesToTime(Zdma::kCyclesPerUnit, timing.mclk()));
        timing.runDue();
    }
    std::uint8_t at(std::uint32_t a) { return ram[a - kRamBase]; }

    Log log;
    Bus bus;
    Timing timing;
    std::vector<std::uint8_t> ram;
    InterruptController intc;
    Zdma zdma;
};

TEST_F(ZdmaTest, ByteCopyProgressesInVirtualTimeAndEndsAtTerminalCount) {
    start(kRamBase + 0x150, kRamBase + 0x8000, 100, kByte | kInc, kInc);
    EXPECT_EQ(zdma.status(0), Zdma::Status::Running);
    EXPECT_EQ(reg(ZDCCNT), 100u);
    advance(30);
    EXPECT_EQ(reg(ZDCCNT), 70u);
    EXPECT_EQ(reg(ZDCSRC), kRamBase + 0x150 + 30);
    EXPECT_EQ(at(kRamBase + 0x8000 + 29), 0x50 + 29);  // moved
    EXPECT_EQ(at(kRamBase + 0x8000 + 30), 30);         // not yet: its own old value
    advance(70);
    EXPECT_EQ(reg(ZDCCNT), 0u);
    EXPECT_EQ(reg(ZDCON) >> 4 & 3, 2u);    // terminal count
    EXPECT_EQ(reg(ZDICNT) & kEnable, 0u);  // enable cleared
    for (std::uint32_t k = 0; k < 100; ++k) EXPECT_EQ(at(kRamBase + 0x8000 + k), 0x50 + k) << k;
    EXPECT_FALSE(zdma.interruptRequested(0));
}

TEST_F(ZdmaTest, OverlappingShiftsMoveWithoutSmearing) {
    struct Case {
        const char* name;
        std::uint32_t src, dst, steps;
        std::int32_t delta;  // where byte k of the source range ends up
    };
    // Descending by one to a higher address, ascending by one to a lower one:
    // the two ways a screen shift overlaps.
    const Case cases[] = {
        {"descending up", kRamBase + 0x2000 + 49, kRamBase + 0x2000 + 50, kDec, +1},
        {"ascending down", kRamBase + 0x3001, kRamBase + 0x3000, kInc, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> before = ram;
        start(c.src, c.dst, 50, kByte | c.steps, c.steps);
        advance(50);
        std::uint32_t low = c.delta > 0 ? c.src - 49 : c.src;
        for (std::uint32_t a = low; a < low + 50; ++a)
            EXPECT_EQ(at(a + c.delta), before[a - kRamBase]) << c.name << " at " << a - low;
    }
}

TEST_F(ZdmaTest, WordFillFromAFixedZeroWordTakesAQuarterOfTheUnits) {
    ram[0] = ram[1] = ram[2] = ram[3] = 0;
    start(kRamBase, kRamBase + 0x1000, 0x2000, kWord | kFixed, kInc);
    advance(0x2000 / 4 - 1);
    EXPECT_EQ(reg(ZDCCNT), 4u);
    advance(1);
    EXPECT_EQ(reg(ZDCCNT), 0u);
    for (std::uint32_t a = 0x1000; a < 0x3000; ++a) ASSERT_EQ(ram[a], 0) << a;
    EXPECT_EQ(ram[0x3000], 0x00);  // 0x3000 mod 256: untouched value
    EXPECT_EQ(ram[0x3001], 0x01);
}

TEST_F(ZdmaTest, CountZeroEndsAtOnceAndMovesNothing) {
    std::vector<std::uint8_t> before = ram;
    start(kRamBase + 0x10, kRamBase + 0x20, 0, kByte | kInc, kInc);
    EXPECT_EQ(reg(ZDCCNT), 0u);
    EXPECT_EQ(zdma.status(0), Zdma::Status::TerminalCount);
    EXPECT_EQ(ram, before);
}

TEST_F(ZdmaTest, InterruptAtTerminalCountOnlyWhenAsked) {
    const std::uint32_t zdma1 = 1u << bitOf(InterruptSource::Zdma1);
    start(kRamBase, kRamBase + 0x100, 8, kByte | kInc, kInc, kMode | 3u << 22, 1);
    advance(7);
    EXPECT_FALSE(zdma.interruptRequested(1));
    advance(1);  // the end event fires without any register read
    EXPECT_TRUE(zdma.interruptRequested(1));
    EXPECT_EQ(intc.pending(), zdma1);
    zdma.acknowledgeInterrupt(1);
    EXPECT_FALSE(zdma.interruptRequested(1));

    start(kRamBase, kRamBase + 0x100, 8, kByte | kInc, kInc, kMode, 0);
    advance(8);
    EXPECT_EQ(zdma.status(0), Zdma::Status::TerminalCount);
    EXPECT_EQ(intc.pending(), zdma1) << "channel 0 asked for no interrupt";
}

TEST_F(ZdmaTest, ChannelsRunIndependently) {
    start(kRamBase + 0x100, kRamBase + 0x4000, 40, kByte | kInc, kInc, kMode, 0);
    start(kRamBase + 0x200, kRamBase + 0x5000, 10, kByte | kInc, kInc, kMode, 1);
    advance(10);
    EXPECT_EQ(reg(ZDCCNT, 1), 0u);
    EXPECT_EQ(reg(ZDCCNT, 0), 30u);
    EXPECT_EQ(at(kRamBase + 0x5009), 0x09);
}

TEST_F(ZdmaTest, StartWithoutEnableAndUnmodelledModesAreLogged) {
    std::vector<std::uint8_t> before = ram;
    zdma.write(ZDISRC, kByte | kInc | (kRamBase + 0x10), 4);
    zdma.write(ZDIDES, kDestOption | kInc | (kRamBase + 0x20), 4);
    zdma.write(ZDICNT, kMode | 16, 4);
    zdma.write(ZDCON, 1, 4);
    advance(16);
    EXPECT_EQ(ram, before);
    EXPECT_EQ(zdma.status(0), Zdma::Status::Ready);
    EXPECT_TRUE(log.contains("started without its enable bit"));

    start(kRamBase + 0x10, kRamBase + 0x20, 16, kByte | kInc, kInc, 0x40000000 | 1u << 21);
    advance(16);
    EXPECT_TRUE(log.contains("transfer mode other than 0x24"));
    EXPECT_TRUE(log.contains("auto-reload"));
    EXPECT_EQ(at(kRamBase + 0x20), 0x10);
}

}  // namespace
}  // namespace emu
