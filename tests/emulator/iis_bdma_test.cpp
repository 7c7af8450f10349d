// The IIS interface and BDMA0 at register level: the slot clock from
// IISPSR and MCLK, the FIFO counts moving with virtual time, and a DMA
// channel paced by the interface's requests, its terminal count at the slot
// it falls on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bare_board.h"

namespace emu {
namespace {

constexpr std::uint32_t kIis = Iis::kBase, kBdma = Bdma::kBase;
// MCLK at reset is 51.2 MHz (PLLCON's reset value); IISPSR 0x77 divides it
// by 8, and a slot is half of a 256-clock frame: 8 × 128 = 1024 cycles, 20 us.
constexpr VirtualTime kSlot = 20 * kPicosPerMicro;
constexpr std::uint32_t kTransmit = 0x89;  // IISMOD: transmit, 16-bit, 32 fs, IIS, 256 fs, master
constexpr std::uint32_t kReceive = 0x49;
constexpr std::uint32_t kTxFifo = 0x200, kRxFifo = 0x100, kTxDma = 0x800, kRxDma = 0x400;  // IISFCON
constexpr std::uint32_t kRun = 0x3, kRunTxDma = 0x23;                                      // IISCON
constexpr std::uint32_t kRam = 0x0c200000;

class IisBdma : public ::testing::Test {
protected:
    // Counts the frames the codec puts out (and makes it look every 10 ms).
    void listen() {
        b.board.codec().addOutputListener([this](const std::int16_t*, std::size_t n, double r) {
            frames += n;
            rate = r;
        });
    }
    std::uint32_t txCount() { return (b.read(kIis + Iis::IISFCON) >> 4) & 0xf; }
    std::uint32_t rxCount() { return b.read(kIis + Iis::IISFCON) & 0xf; }
    bool guestError(const char* fragment) {
        for (const auto& e : b.board.log().entries())
            if (e.kind == LogKind::GuestError && e.text.find(fragment) != std::string::npos) return true;
        return false;
    }

    BareBoard b;
    std::uint64_t frames = 0;
    double rate = 0;
};

TEST_F(IisBdma, FrameRateComesFromThePrescalerAndMclk) {
    struct Case {
        std::uint32_t psr, mod;
        double rate;
    };
    // 51.2 MHz / (A + 1) / 256 or 384.
    for (Case c : {Case{0x77, kTransmit, 25000}, Case{0x33, kTransmit, 50000}, Case{0x77, kTransmit | 4, 16666.67}}) {
        b.write(kIis + Iis::IISPSR, c.psr);
        b.write(kIis + Iis::IISMOD, c.mod);
        EXPECT_NEAR(b.board.iis().frameRate(), c.rate, 0.01) << "IISPSR " << c.psr << " IISMOD " << c.mod;
    }
}

TEST_F(IisBdma, TransmitFifoEmptiesOneEntryPerSlotAndPausesKeepingIt) {
    listen();
    b.write(kIis + Iis::IISPSR, 0x77);
    b.write(kIis + Iis::IISMOD, kTransmit);
    b.write(kIis + Iis::IISFCON, kTxFifo);
    for (int i = 0; i < 8; ++i) b.write(kIis + Iis::IISFIF, 100 + i);
    EXPECT_EQ(txCount(), 8u);
    EXPECT_EQ(b.read(kIis + Iis::IISCON) & 0x80, 0u) << "full: not ready";
    b.write(kIis + Iis::IISFIF, 1);
    EXPECT_TRUE(guestError("transmit FIFO full"));

    b.write(kIis + Iis::IISCON, kRun);
    b.pass(3 * kSlot - 1);  // the first entry leaves one slot after the start
    EXPECT_EQ(txCount(), 6u);
    b.pass(1);
    EXPECT_EQ(txCount(), 5u);
    EXPECT_NE(b.read(kIis + Iis::IISCON) & 0x80, 0u);
    b.write(kIis + Iis::IISCON, 0x2);  // stopped: the FIFO keeps its entries
    b.pass(10 * kSlot);
    EXPECT_EQ(txCount(), 5u);
    b.write(kIis + Iis::IISCON, kRun);
    b.pass(10 * kSlot);
    EXPECT_EQ(txCount(), 0u);
    b.board.codec().update();
    EXPECT_EQ(frames, 6u) << "13 slots: six whole frames (the codec's DAC is off: silent ones)";
    EXPECT_DOUBLE_EQ(rate, 25000);
}

TEST_F(IisBdma, ReceiveFifoFillsOnePerSlotUpToEight) {
    b.write(kIis + Iis::IISPSR, 0x77);
    b.write(kIis + Iis::IISMOD, kReceive);
    b.write(kIis + Iis::IISFCON, kRxFifo);
    b.read(kIis + Iis::IISFIF);
    EXPECT_TRUE(guestError("receive FIFO empty"));
    b.write(kIis + Iis::IISCON, kRun);
    b.pass(5 * kSlot);
    EXPECT_EQ(rxCount(), 5u);
    EXPECT_NE(b.read(kIis + Iis::IISCON) & 0x40, 0u) << "ready: not empty";
    b.pass(10 * kSlot);
    EXPECT_EQ(rxCount(), 8u) << "full: later samples are lost";
    // 15 slots, 8 entries: the last 7 samples found the FIFO full.
    EXPECT_EQ(b.board.iis().overruns(), 7u);
    EXPECT_FALSE(guestError("receive FIFO overrun")) << "the processor's FIFO: only counted";
    b.write(kIis + Iis::IISFCON, kRxFifo | kRxDma);
    b.pass(kSlot);
    EXPECT_EQ(rxCount(), 8u);
    EXPECT_EQ(b.board.iis().overruns(), 8u);
    EXPECT_TRUE(guestError("receive FIFO overrun")) << "given to DMA, and no channel serves it";
    EXPECT_EQ(b.read(kIis + Iis::IISFIF), 0u) << "the codec records silence";
    EXPECT_EQ(rxCount(), 7u);
}

TEST_F(IisBdma, Bdma0KeepsTheFifoFullAndEndsAtItsSlot) {
    for (std::uint32_t i = 0; i < 20; ++i) b.board.ram(kRam + 2 * i, 2)[0] = static_cast<std::uint8_t>(i);
    b.write(kBdma + Bdma::BDISRC, kRam | 0x50000000);  // half-words, incremented
    b.write(kBdma + Bdma::BDIDES, 0x71d18010);         // to IISFIF, fixed
    b.write(kBdma + Bdma::BDICNT, 40 | 0x44000000 | 0xc00000);
    b.write(kBdma + Bdma::BDICNT, b.read(kBdma + Bdma::BDICNT) | 0x100000);
    EXPECT_EQ(b.read(kBdma + Bdma::BDCON) >> 4 & 3, 1u) << "running, waiting for requests";
    b.write(kIis + Iis::IISPSR, 0x77);
    b.write(kIis + Iis::IISMOD, kTransmit);
    b.write(kIis + Iis::IISFCON, kTxFifo | kTxDma);
    b.write(kIis + Iis::IISCON, kRunTxDma);
    EXPECT_EQ(txCount(), 8u) << "eight units at the start";
    EXPECT_EQ(b.read(kBdma + Bdma::BDCCNT), 40u - 16u);
    b.pass(5 * kSlot);
    EXPECT_EQ(txCount(), 8u);
    EXPECT_EQ(b.read(kBdma + Bdma::BDCCNT), 40u - 26u) << "one unit per slot";
    // The 20th unit goes at slot 12: the terminal count and its interrupt.
    b.pass(7 * kSlot - 1);
    EXPECT_FALSE(b.board.bdma().channel(0).interruptRequested());
    b.pass(1);
    EXPECT_TRUE(b.board.bdma().channel(0).interruptRequested());
    EXPECT_EQ(b.read(kBdma + Bdma::BDCON) >> 4 & 3, 2u);
    EXPECT_EQ(b.read(kBdma + Bdma::BDICNT) & 0x100000, 0u) << "enable bit cleared";
    EXPECT_EQ(b.read(kBdma + Bdma::BDCSRC), kRam + 40);
}

TEST_F(IisBdma, AutoReloadWithoutInterruptNeedsNoEvent) {
    b.write(kBdma + Bdma::BDISRC, kRam | 0x50000000);
    b.write(kBdma + Bdma::BDIDES, 0x71d18010);
    b.write(kBdma + Bdma::BDICNT, 40 | 0x44000000 | 0x300000);  // enabled, auto-reload, no interrupt
    b.write(kIis + Iis::IISPSR, 0x77);
    b.write(kIis + Iis::IISMOD, kTransmit);
    b.write(kIis + Iis::IISFCON, kTxFifo | kTxDma);
    b.write(kIis + Iis::IISCON, kRunTxDma);
    const auto next = b.board.timing().nextEventTime();
    EXPECT_TRUE(!next || *next > b.now() + seconds(1)) << "no event of the interface or the channel";
    b.pass(seconds(1));
    EXPECT_EQ(b.read(kBdma + Bdma::BDCON) >> 4 & 3, 1u) << "still running";
    // 8 + 25000 × 2 units by now: 50008 mod 20 = 8 units into a pass.
    EXPECT_EQ(b.read(kBdma + Bdma::BDCCNT), 40u - 16u);
}

// A looping play whose buffer runs past the end of RAM is reported while
// it plays, though nothing listens to the codec and no register is read:
// the interface's own look moves the channel's units.
TEST_F(IisBdma, DmaPastTheEndOfRamIsReportedWithNothingListening) {
    b.write(kBdma + Bdma::BDISRC, (board::kRamEnd - 16) | 0x50000000);
    b.write(kBdma + Bdma::BDIDES, 0x71d18010);
    b.write(kBdma + Bdma::BDICNT, 64 | 0x44000000 | 0x300000);
    b.write(kIis + Iis::IISPSR, 0x77);
    b.write(kIis + Iis::IISMOD, kTransmit);
    b.write(kIis + Iis::IISFCON, kTxFifo | kTxDma);
    b.write(kIis + Iis::IISCON, kRunTxDma);
    EXPECT_FALSE(guestError("where nothing answers")) << "the first 8 units lie in RAM";
    b.pass((Iis::kStretch + 1) * kSlot);
    EXPECT_TRUE(guestError("where nothing answers"));
}

// What the interface sends, slot by slot, in place of the codec.
class SlotRecorder : public IisDevice {
public:
    void transmit(const std::int16_t* slots, std::size_t count, bool) override {
        sent.insert(sent.end(), slots, slots + count);
    }
    std::int16_t receive(bool) override { return 0; }
    std::vector<std::int16_t> sent;
};

// Looked at rarely, the interface works off long stretches of slots at
// once (runs of the channel's units asked for together up to its next
// terminal count that interrupts, a few thousand slots handed on at a
// time); looked at every few slots, a few at a time.  Both send the same
// samples and leave the channel and the FIFO alike at every moment, with
// and without an interrupt at each terminal count.
TEST(IisBdmaRuns, LongRunsOfSlotsSendAndLeaveWhatFewSlotsAtATimeDo) {
    for (const std::uint32_t interrupt : {0u, 0xc00000u}) {
        SCOPED_TRACE(interrupt ? "an interrupt at each terminal count" : "silent reloads");
        BareBoard rare, often;
        SlotRecorder rareSlots, oftenSlots;
        for (BareBoard* b : {&rare, &often}) {
            for (std::uint32_t i = 0; i < 3000; ++i)
                std::memcpy(b->board.ram(kRam + 2 * i, 2), &i, 2);  // each unit its own value
            b->board.iis().setDevice(b == &rare ? &rareSlots : &oftenSlots);
            b->write(kBdma + Bdma::BDISRC, kRam | 0x50000000);
            b->write(kBdma + Bdma::BDIDES, 0x71d18010);
            b->write(kBdma + Bdma::BDICNT, 6000 | 0x44000000 | 0x300000 | interrupt);  // auto-reload
            b->write(kIis + Iis::IISPSR, 0x77);
            b->write(kIis + Iis::IISMOD, kTransmit);
            b->write(kIis + Iis::IISFCON, kTxFifo | kTxDma);
            b->write(kIis + Iis::IISCON, kRunTxDma);
        }
        auto passTo = [](BareBoard& b, VirtualTime t) {
            while (b.now() < t) b.pass(t - b.now());
        };
        const VirtualTime start = rare.now();
        auto bothTo = [&](VirtualTime at) {
            passTo(rare, start + at);
            while (often.now() < start + at) {
                passTo(often, std::min(start + at, often.now() + 3 * kSlot));
                often.read(kIis + Iis::IISFCON);
            }
        };
        // Slot by slot around the terminal counts (units 3000, 6000 and
        // 9000 go at slots 2992, 5992, 8992): the interrupt at the same
        // slot, the rare board looked at only by its own events.
        for (const int tc : {2992, 5992, 8992})
            for (int slot = tc - 3; slot <= tc + 3; ++slot) {
                bothTo(slot * kSlot);
                SCOPED_TRACE(slot);
                EXPECT_EQ(rare.board.bdma().channel(0).interruptRequested(),
                          often.board.bdma().channel(0).interruptRequested());
                EXPECT_EQ(rare.board.bdma().channel(0).interruptRequested(), interrupt && slot == tc);
                rare.board.bdma().channel(0).acknowledgeInterrupt();
                often.board.bdma().channel(0).acknowledgeInterrupt();
            }
        for (const VirtualTime at : {9001 * kSlot, 12000 * kSlot + 3, 21000 * kSlot}) {
            bothTo(at);
            SCOPED_TRACE(at / kSlot);
            for (std::uint32_t reg : {Bdma::BDCCNT, Bdma::BDCSRC, Bdma::BDCON})
                EXPECT_EQ(rare.read(kBdma + reg), often.read(kBdma + reg)) << "register " << reg;
            EXPECT_EQ(rare.read(kIis + Iis::IISFCON), often.read(kIis + Iis::IISFCON));
            ASSERT_EQ(rareSlots.sent, oftenSlots.sent);
        }
        EXPECT_EQ(rareSlots.sent.size(), 21000u);
        EXPECT_EQ(rareSlots.sent[8000], 8000 % 3000) << "the buffer again after each reload";
    }
}

}  // namespace
}  // namespace emu
