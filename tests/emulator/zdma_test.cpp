// The zero-wait DMA model at register level: set up a channel, start it,
// advance virtual time by exact amounts and look at the current registers,
// the memory and the interrupt request.
#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "board/memory_map.h"
#include "soc/dma_channel.h"
#include "soc/interrupt_controller.h"
#include "soc/zdma.h"

namespace emu {
namespace {

using board::kRamBase;
using enum Zdma::Register;
// The firmware's fixed bits: ZDIDES 31:30 = 10, ZDICNT 31:24 = 0x24, enable.
constexpr std::uint32_t kDestOption = 0x80000000, kMode = 0x24000000, kEnable = 0x00100000;
// Data size codes in bits 31:30 of the source register; 1 in the same place is the half-word.
// kByte is zero and stands in the calls only to show the size.
constexpr std::uint32_t kByte = 0u << 30, kWord = 2u << 30;
// Step codes in bits 29:28, used alike in the source and destination registers. RAM addresses lie
// below these bits, so the two can be ORed together.
constexpr std::uint32_t kInc = 1u << 28, kDec = 2u << 28, kFixed = 3u << 28;

// Joins a controller to real RAM, timing and interrupt controller. A test calls start(), lets time
// pass with advance() and then looks. A register read through reg() also brings the copy up to the
// present, while at() looks at the RAM as it stands. In the middle of a transfer, therefore, reg()
// has to come before at().
class ZdmaTest : public ::testing::Test {
protected:
    ZdmaTest()
        : bus(log, [] { return std::string("test"); }),
          ram(0x10000),
          memory(bus),
          intc(bus, timing),
          zdma(bus, timing, memory, {intc.line(InterruptSource::Zdma0), intc.line(InterruptSource::Zdma1)}) {
        // The channel's moves show up in `ram` itself and the tests change it in place, so the
        // vector must not be resized once it is mapped.
        memory.mapMemory(kRamBase, ram, true);
        log.setSink(nullptr);
        std::iota(ram.begin(), ram.end(), 0);  // byte k holds k mod 256
    }

    // Programs channel `ch` as the firmware does and starts it.
    void start(std::uint32_t src, std::uint32_t dst, std::uint32_t count, std::uint32_t srcBits, std::uint32_t dstBits,
               std::uint32_t countBits = kMode, int ch = 0) {
        std::uint32_t base = ch * Zdma::kChannelStride;
        // Source, destination and count go in first, with the channel still disabled; the last
        // write starts it.
        zdma.write(base + ZDISRC, srcBits | src, 4);
        zdma.write(base + ZDIDES, kDestOption | dstBits | dst, 4);
        zdma.write(base + ZDICNT, countBits | count, 4);
        // Enable is added by reading the count register back, so the mode and count just written
        // are kept. A start without this bit leaves the channel Ready.
        zdma.write(base + ZDICNT, zdma.read(base + ZDICNT, 4) | kEnable, 4);
        zdma.write(base + ZDCON, 1, 4);
    }
    // Not a passive look: the read moves the units due by now. Use zdma.peek() where the copy must
    // stay as it is.
    std::uint32_t reg(std::uint32_t offset, int ch = 0) { return zdma.read(ch * Zdma::kChannelStride + offset, 4); }
    // Lets `units` unit times pass and fires what is due.
    void advance(std::uint64_t units) {
        // Moving the clock fires nothing by itself; runDue() then runs the events that have become
        // due, such as the end of a transfer.
        timing.idleUntil(timing.now() + units * cyclesToTime(Zdma::kCyclesPerUnit, timing.mclk()));
        timing.runDue();
    }
    // Takes a guest address, which must lie within the 0x10000 bytes from kRamBase.
    std::uint8_t at(std::uint32_t a) { return ram[a - kRamBase]; }

    // The order of declaration matters, as members are built in it: the bus takes the log, the
    // address space takes the bus, and the controller takes all of these and two lines of the
    // interrupt controller.
    Log log;
    Bus bus;
    Timing timing;
    std::vector<std::uint8_t> ram;
    AddressSpace memory;
    InterruptController intc;
    Zdma zdma;
};

TEST_F(ZdmaTest, ByteCopyProgressesInVirtualTimeAndEndsAtTerminalCount) {
    start(kRamBase + 0x150, kRamBase + 0x8000, 100, kByte | kInc, kInc);
    EXPECT_EQ(zdma.status(0), Zdma::Status::Running);
    EXPECT_EQ(reg(ZDCCNT), 100u);
    advance(30);
    // This read makes the copy catch up, so it must stay ahead of the at() checks below. 100 bytes
    // less 30 one-byte units leaves 70.
    EXPECT_EQ(reg(ZDCCNT), 70u);
    EXPECT_EQ(reg(ZDCSRC), kRamBase + 0x150 + 30);
    EXPECT_EQ(at(kRamBase + 0x8000 + 29), 0x50 + 29);  // moved
    EXPECT_EQ(at(kRamBase + 0x8000 + 30), 30);         // not yet: its own old value
    advance(70);
    EXPECT_EQ(reg(ZDCCNT), 0u);
    // Bits 5:4 hold the channel's status.
    EXPECT_EQ(reg(ZDCON) >> 4 & 3, 2u);    // terminal count
    EXPECT_EQ(reg(ZDICNT) & kEnable, 0u);  // enable cleared
    // The source starts at a byte of 0x50 and the last one is 0x50 + 99 = 179, so the pattern
    // doesn't wrap within the block.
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
        // Taken anew for each case, since the case before has changed the RAM.
        std::vector<std::uint8_t> before = ram;
        start(c.src, c.dst, 50, kByte | c.steps, c.steps);
        // The full 50 units reach the end of the transfer, whose event completes the copy without
        // a register read.
        advance(50);
        // The lowest source address. The descending case starts at its top, 0x2000 + 49, so its
        // range begins 49 lower, at 0x2000.
        std::uint32_t low = c.delta > 0 ? c.src - 49 : c.src;
        for (std::uint32_t a = low; a < low + 50; ++a)
            EXPECT_EQ(at(a + c.delta), before[a - kRamBase]) << c.name << " at " << a - low;
    }
}

TEST_F(ZdmaTest, CopiesTowardsTheirSourceRepeatItAsTheUnitOrderDoes) {
    // Each unit is read after the units before it were written, so a copy
    // that runs into its own source repeats its first `gap` bytes.
    struct Case {
        const char* name;
        std::uint32_t src, dst, steps, size;
    };
    const Case cases[] = {
        {"bytes ascending up", kRamBase + 0x4000, kRamBase + 0x4003, kInc, kByte},
        {"words ascending up", kRamBase + 0x5000, kRamBase + 0x5008, kInc, kWord},
        {"bytes descending down", kRamBase + 0x6000 + 47, kRamBase + 0x6000 + 44, kDec, kByte},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> before = ram;
        start(c.src, c.dst, 48, c.size | c.steps, c.steps);
        // Enough for every case: 48 bytes take 48 byte units but only 12 word units.
        advance(48);
        const bool up = c.steps == kInc;
        const std::uint32_t gap = up ? c.dst - c.src : c.src - c.dst;
        for (std::uint32_t k = 0; k < 48; ++k) {
            const std::uint32_t a = up ? c.dst + k : c.dst - k;
            // With a gap of 3, byte 4 comes from source byte 4 % 3 = 1, because source byte 4 had
            // been overwritten by then. For the words the gap is 8, so two whole words repeat.
            const std::uint32_t from = up ? c.src + k % gap : c.src - k % gap;
            EXPECT_EQ(at(a), before[from - kRamBase]) << c.name << " at " << k;
        }
    }
}

TEST_F(ZdmaTest, WordFillFromAFixedZeroWordTakesAQuarterOfTheUnits) {
    // The fixed source is read for every unit, and the fixture's pattern would otherwise make it
    // 00 01 02 03.
    ram[0] = ram[1] = ram[2] = ram[3] = 0;
    start(kRamBase, kRamBase + 0x1000, 0x2000, kWord | kFixed, kInc);
    // 0x2000 bytes are 0x800 word units. One unit short of that, the count still shows 4, since it
    // counts bytes and not units.
    advance(0x2000 / 4 - 1);
    EXPECT_EQ(reg(ZDCCNT), 4u);
    advance(1);
    EXPECT_EQ(reg(ZDCCNT), 0u);
    for (std::uint32_t a = 0x1000; a < 0x3000; ++a) ASSERT_EQ(ram[a], 0) << a;
    EXPECT_EQ(ram[0x3000], 0x00);  // 0x3000 mod 256: untouched value
    // The byte at 0x3000 is zero either way; this one holds 1, so a fill running one word too far
    // would show here.
    EXPECT_EQ(ram[0x3001], 0x01);
}

TEST_F(ZdmaTest, CountZeroEndsAtOnceAndMovesNothing) {
    std::vector<std::uint8_t> before = ram;
    // No time passes after this: with a count of zero the start itself brings the channel to
    // terminal count.
    start(kRamBase + 0x10, kRamBase + 0x20, 0, kByte | kInc, kInc);
    EXPECT_EQ(reg(ZDCCNT), 0u);
    EXPECT_EQ(zdma.status(0), Zdma::Status::TerminalCount);
    EXPECT_EQ(ram, before);
}

TEST_F(ZdmaTest, InterruptAtTerminalCountOnlyWhenAsked) {
    const std::uint32_t zdma1 = 1u << bitOf(InterruptSource::Zdma1);
    // The two bits at 22 ask for the interrupt at terminal count; the final argument picks channel
    // 1.
    start(kRamBase, kRamBase + 0x100, 8, kByte | kInc, kInc, kMode | 3u << 22, 1);
    advance(7);
    EXPECT_FALSE(zdma.interruptRequested(1));
    advance(1);  // the end event fires without any register read
    EXPECT_TRUE(zdma.interruptRequested(1));
    EXPECT_EQ(intc.pending(), zdma1);
    // This withdraws the channel's own request only. The controller's pending bit stays set, which
    // is why the check at the end of the test still expects it.
    zdma.acknowledgeInterrupt(1);
    EXPECT_FALSE(zdma.interruptRequested(1));

    start(kRamBase, kRamBase + 0x100, 8, kByte | kInc, kInc, kMode, 0);
    advance(8);
    EXPECT_EQ(zdma.status(0), Zdma::Status::TerminalCount);
    EXPECT_EQ(intc.pending(), zdma1) << "channel 0 asked for no interrupt";
}

// The end of a transfer that asks for no interrupt does not cut the core's
// slice short; it runs with the next event, before it, so a device acting
// after the end finds the copy done.  A poll of the count holds until the
// end under a mask of all its bits.
TEST_F(ZdmaTest, OnlyAnEndThatInterruptsStopsTheCore) {
    const VirtualTime unit = cyclesToTime(Zdma::kCyclesPerUnit, timing.mclk());
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "interrupt at terminal count" : "no interrupt");
        // The slice must outlast the 40 units, or a shortened slice couldn't be told from an
        // unchanged one.
        timing.setSliceEnd(timing.now() + milliseconds(1));
        const std::uint64_t slice = timing.cyclesLeftInSlice();
        start(kRamBase + 0x150, kRamBase + 0x4000, 40, kByte | kInc, kInc, kMode | (interrupt ? 3u << 22 : 0));
        const VirtualTime end = timing.now() + 40 * unit;
        EXPECT_EQ(timing.cyclesLeftInSlice(), interrupt ? 40 * Zdma::kCyclesPerUnit : slice);
        // The count changes as units fall due, yet it stays nonzero until the end, so a poll for
        // zero under the full mask can't succeed sooner. The answer 0 in the next two checks
        // promises nothing.
        EXPECT_EQ(zdma.pollHoldsUntil(ZDCCNT, DmaChannel::kCountMask), end);
        EXPECT_EQ(zdma.pollHoldsUntil(ZDCCNT, 0xff), 0u) << "a mask that misses count bits";
        EXPECT_EQ(zdma.pollHoldsUntil(ZDCSRC, DmaChannel::kCountMask), 0u);

        std::uint8_t seen = 0;
        Event later;
        later.name = "later device event";
        // Reads the RAM directly, so it sees the copied byte only if the end of the transfer was
        // handled before this callback.
        later.callback = [&](VirtualTime) { seen = at(kRamBase + 0x4000 + 39); };
        // One unit after the end. The event and what its callback captures are local to the loop
        // body, so it has to fire before the body is left.
        timing.schedule(later, 41 * unit);
        // An end without an interrupt isn't offered as the next event; the later event is, and the
        // end runs along with it.
        EXPECT_EQ(timing.nextEventTime(), interrupt ? end : later.when);
        timing.idleUntil(later.when);
        timing.runDue();
        EXPECT_EQ(seen, 0x50 + 39);
        // A peek, so that the check itself can't bring the transfer to its end.
        EXPECT_EQ(zdma.peek(ZDCON) >> 4 & 3, 2u);
        EXPECT_EQ(zdma.interruptRequested(0), interrupt);
    }
}

TEST_F(ZdmaTest, ChannelsRunIndependently) {
    start(kRamBase + 0x100, kRamBase + 0x4000, 40, kByte | kInc, kInc, kMode, 0);
    start(kRamBase + 0x200, kRamBase + 0x5000, 10, kByte | kInc, kInc, kMode, 1);
    // Exactly the length of channel 1's transfer, while channel 0 still has 40 - 10 = 30 bytes to
    // go.
    advance(10);
    EXPECT_EQ(reg(ZDCCNT, 1), 0u);
    EXPECT_EQ(reg(ZDCCNT, 0), 30u);
    EXPECT_EQ(at(kRamBase + 0x5009), 0x09);
}

TEST_F(ZdmaTest, StartWithoutEnableAndUnmodelledModesAreLogged) {
    std::vector<std::uint8_t> before = ram;
    zdma.write(ZDISRC, kByte | kInc | (kRamBase + 0x10), 4);
    zdma.write(ZDIDES, kDestOption | kInc | (kRamBase + 0x20), 4);
    // The enable bit is left out here, which is why the test doesn't use start() for this part.
    zdma.write(ZDICNT, kMode | 16, 4);
    zdma.write(ZDCON, 1, 4);
    advance(16);
    EXPECT_EQ(ram, before);
    EXPECT_EQ(zdma.status(0), Zdma::Status::Ready);
    EXPECT_TRUE(log.contains("started without its enable bit"));

    // Replaces the usual mode bits. The channel reports the mode but still copies, so 0x20 ends up
    // holding the source's 0x10.
    start(kRamBase + 0x10, kRamBase + 0x20, 16, kByte | kInc, kInc, 0x40000000);
    advance(16);
    EXPECT_TRUE(log.contains("transfer mode other than 0x24"));
    EXPECT_EQ(at(kRamBase + 0x20), 0x10);
}

TEST_F(ZdmaTest, AnAddressNotAlignedToTheUnitIsAGuestError) {
    constexpr std::uint32_t kHalf = 1u << 30;
    struct Case {
        std::uint32_t src, dst, size;
        bool fault;
    };
    // The address must be a multiple of the unit: 0x11 fails for half-words and 0x22 for words
    // (remainder 2), while 0x12 suits half-words and bytes may lie anywhere.
    for (Case c : {Case{0x11, 0x20, kHalf, true}, Case{0x10, 0x22, kWord, true}, Case{0x12, 0x20, kHalf, false},
                   Case{0x11, 0x23, kByte, false}}) {
        SCOPED_TRACE(testing::Message() << "source +" << c.src << ", destination +" << c.dst);
        auto reported = [&] {
            std::uint64_t n = 0;
            // A log entry carries a count of its own, so the counts are added up rather than the
            // entries.
            for (const LogEntry& e : log.entries())
                if (e.text.find("not aligned to the data size") != std::string::npos) n += e.count;
            return n;
        };
        const std::uint64_t before = reported();
        start(kRamBase + c.src, kRamBase + c.dst, 8, c.size | kInc, kInc);
        advance(8);
        // The log lives through all four cases, hence the difference. A faulty transfer is
        // reported once, not once for each of its units.
        EXPECT_EQ(reported() - before, c.fault ? 1u : 0u);
    }
}

TEST_F(ZdmaTest, AStepChangedWhileItRunsStepsTheRestOfTheTransfer) {
    start(kRamBase + 0x150, kRamBase + 0x8000, 8, kByte | kInc, kInc);
    advance(3);  // units 0..2 from 0x150 up
    // The same address is written again, but only the new step takes effect: the channel goes on
    // from its current 0x153 instead of returning to 0x150.
    zdma.write(ZDISRC, kByte | kDec | (kRamBase + 0x150), 4);
    EXPECT_TRUE(log.contains("set up again while its transfer runs"));
    advance(2);  // units 3 and 4 from the current 0x153 down
    EXPECT_EQ(reg(ZDCSRC), kRamBase + 0x151);
    zdma.write(ZDIDES, kDestOption | kFixed | (kRamBase + 0x8000), 4);
    advance(3);  // units 5..7 from 0x151 down, all to the current 0x8005
    EXPECT_EQ(reg(ZDCCNT), 0u);
    // Three more units downwards: 0x151 - 3 = 0x14e.
    EXPECT_EQ(reg(ZDCSRC), kRamBase + 0x14e);
    EXPECT_EQ(reg(ZDCDES), kRamBase + 0x8005);
    // Units 0 to 4 read 0x150 to 0x153 and then 0x152. Units 5 to 7 write 0x51, 0x50 and 0x4f to
    // the same byte, where the last one stays, so the final two bytes keep their old 06 and 07.
    const std::vector<std::uint8_t> expected = {0x50, 0x51, 0x52, 0x53, 0x52, 0x4f, 0x06, 0x07};
    EXPECT_EQ(std::vector<std::uint8_t>(ram.begin() + 0x8000, ram.begin() + 0x8008), expected);
}

TEST_F(ZdmaTest, ANarrowAccessIsLoggedAndServedAsAWords) {
    zdma.write(ZDISRC, kByte | kInc | (kRamBase + 0x10), 2);
    EXPECT_TRUE(log.contains("register write narrower than a word"));
    // All 32 bits come back although the write gave a size of 2 and the read a size of 1.
    EXPECT_EQ(zdma.read(ZDISRC, 1), kByte | kInc | (kRamBase + 0x10));
    EXPECT_TRUE(log.contains("register read narrower than a word"));
}

TEST_F(ZdmaTest, AutoReloadRunsTheBlockAgainAndInterruptsAtEachEnd) {
    const std::uint32_t zdma0 = 1u << bitOf(InterruptSource::Zdma0);
    // Besides the interrupt bits this sets bit 21, auto-reload.
    start(kRamBase + 0x10, kRamBase + 0x100, 8, kByte | kInc, kInc, kMode | 3u << 22 | 1u << 21);
    advance(8);
    EXPECT_EQ(at(kRamBase + 0x107), 0x17);
    EXPECT_EQ(intc.pending(), zdma0);
    EXPECT_EQ(zdma.status(0), Zdma::Status::Running);
    EXPECT_EQ(reg(ZDCCNT), 8u) << "reloaded from ZDICNT";
    EXPECT_EQ(reg(ZDCSRC), kRamBase + 0x10);

    // Without a changed source byte the second run would write what the first one did and couldn't
    // be seen.
    ram[0x10] = 0xaa;
    // Clears the pending bit, so that finding it set again proves a second interrupt.
    intc.write(InterruptController::I_ISPC, zdma0, 4);
    advance(8);
    EXPECT_EQ(at(kRamBase + 0x100), 0xaa) << "the second run copies the block again";
    EXPECT_EQ(intc.pending(), zdma0);
}

TEST_F(ZdmaTest, PeekSeesTheTransferAsAReadWouldWithoutMovingIt) {
    start(kRamBase, kRamBase + 0x1000, 16, kByte | kInc, kInc);
    advance(5);
    EXPECT_EQ(zdma.peek(ZDCCNT), 11u);
    EXPECT_EQ(zdma.peek(ZDCDES), kRamBase + 0x1005);
    EXPECT_EQ(at(kRamBase + 0x1000), 0x00) << "peek moved nothing: the destination still holds its own byte";
    EXPECT_EQ(reg(ZDCCNT), 11u);
    EXPECT_EQ(at(kRamBase + 0x1004), 0x04) << "the read moved the units due";
    advance(11);
    // The whole register is compared, so this also shows that the start bit reads as zero after
    // the end.
    EXPECT_EQ(zdma.peek(ZDCON), 2u << 4);
    EXPECT_EQ(zdma.peek(ZDICNT) & kEnable, 0u);
}

// A register that keeps what is written to it, as a FIFO port would take it.
class Port : public Peripheral {
public:
    const char* name() const override { return "port"; }
    void reset() override { writes.clear(); }
    std::uint32_t read(std::uint32_t, unsigned) override { return 0x5a5a; }
    // Keeps value and size in order of arrival, so a test can check how units were cut as well as
    // what they held.
    void write(std::uint32_t, std::uint32_t value, unsigned size) override { writes.push_back({value, size}); }
    std::uint32_t peek(std::uint32_t) const override { return 0x5a5a; }
    std::vector<std::pair<std::uint32_t, unsigned>> writes;
};

// A channel paced by its device's requests, as a bridge DMA channel feeding
// a FIFO is: half-words from RAM to a fixed I/O address.
class RequestedChannel : public ZdmaTest {
protected:
    static constexpr std::uint32_t kPortAddress = 0x01d18010;
    // The pacing callback answers OnRequest for any setup, so virtual time never moves a unit on
    // this channel. The port is declared before the channel that is wired to it.
    RequestedChannel()
        : channel(DmaChannel::Wiring{"BDMA0", port, bus, timing, memory, intc.line(InterruptSource::Bdma0), 4,
                                     [](const DmaChannel::Setup&) { return DmaChannel::Pacing::OnRequest; }}) {
        // The port answers on the bus at this address, and the address space has the same four
        // bytes mapped as I/O.
        bus.attach(kPortAddress, 4, port);
        memory.mapIo(kPortAddress, 4);
    }
    // The count is in bytes, so 6 means three requests. Enable goes in with the count here, in a
    // single write.
    void startHalfWords(std::uint32_t source, std::uint32_t destination, std::uint32_t count, std::uint32_t control) {
        channel.write(DmaChannel::DISRC, 1u << 30 | kInc | source);
        channel.write(DmaChannel::DIDES, kFixed | destination);
        channel.write(DmaChannel::DICNT, control | kEnable | count);
        channel.write(DmaChannel::DCON, 1);
    }
    Port port;
    DmaChannel channel;
};

TEST_F(RequestedChannel, EachRequestMovesOneUnitToTheDevice) {
    const std::uint32_t bdma0 = 1u << bitOf(InterruptSource::Bdma0);
    EXPECT_FALSE(channel.request()) << "not started";
    startHalfWords(kRamBase + 0x20, kPortAddress, 6, 3u << 22 | 1u << 21);
    advance(100);
    EXPECT_TRUE(port.writes.empty()) << "time alone moves nothing";
    ASSERT_TRUE(channel.waitingForRequests());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(channel.request());
    // RAM bytes 0x20 and 0x21 hold their own offsets and form the little-endian half-word 0x2120.
    const std::vector<std::pair<std::uint32_t, unsigned>> expected = {{0x2120, 2}, {0x2322, 2}, {0x2524, 2}};
    EXPECT_EQ(port.writes, expected);
    EXPECT_EQ(intc.pending(), bdma0) << "terminal count";
    EXPECT_TRUE(channel.waitingForRequests()) << "auto-reload: the channel goes on";
    EXPECT_EQ(channel.read(DmaChannel::DCSRC), kRamBase + 0x20);
    channel.request();
    EXPECT_EQ(port.writes.back().first, 0x2120u) << "from the start of the buffer again";
}

TEST_F(RequestedChannel, WithoutAutoReloadItStopsAtTerminalCount) {
    // Two bytes make one unit, so the first request is also the last: it still returns true, and
    // the next returns false.
    startHalfWords(kRamBase, kPortAddress, 2, 0);
    EXPECT_TRUE(channel.request());
    EXPECT_FALSE(channel.waitingForRequests());
    EXPECT_EQ(channel.status(), DmaChannel::Status::TerminalCount);
    EXPECT_FALSE(channel.request());
    EXPECT_EQ(intc.pending(), 0u) << "no interrupt asked for";
}

TEST_F(RequestedChannel, AUnitWhereNothingAnswersIsAGuestErrorAndNotMoved) {
    // No device is attached at this destination, unlike at kPortAddress.
    startHalfWords(kRamBase, 0x01d1c000, 4, 0);
    channel.request();
    EXPECT_TRUE(log.contains("BDMA0: unit from 0x0c000000 to 0x01d1c000 where nothing answers"));
    // The count falls from 4 to 2 although the unit went nowhere, so a bad address can't hold the
    // channel in place.
    EXPECT_EQ(channel.read(DmaChannel::DCCNT), 2u) << "the channel steps on";
}

}  // namespace
}  // namespace emu
