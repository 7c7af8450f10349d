// The log's bound: a message is kept once per kind and site with a count of
// its repeats, however many addresses its repeats name; past a cap new
// kinds are dropped and counted, and faults keep room of their own.
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bare_board.h"
#include "soc/zdma.h"

namespace emu {
namespace {

class LogTest : public ::testing::Test {
protected:
    LogTest() {
        log.setSink([this](const LogEntry& e) { told.push_back(e.text); });
        log.setFaultHandler([this](const LogEntry& e) { faulted.push_back(e.text); });
        log.setLocator([this] { return LogWhere{pc, "f", VirtualTime{pc}}; });
    }

    Log log;
    std::uint32_t pc = 0x100;
    std::vector<std::string> told, faulted;
};

TEST_F(LogTest, AKindOfMessageIsKeptOncePerSiteAndItsRepeatsCounted) {
    log.once(LogKind::GuestError, "dma0: unit from 0x0c000000 to 0x08000000 where nothing answers (from f+0x4)");
    log.once(LogKind::GuestError, "dma0: unit from 0x0c000004 to 0x08000004 where nothing answers (from f+0x4)");
    log.once(LogKind::GuestError, "dma0: unit from 0x0c000008 to 0x08000008 where nothing answers (from f+0x4)");
    ASSERT_EQ(log.entries().size(), 1u);
    const LogEntry& first = log.entries()[0];
    EXPECT_EQ(first.count, 3u);
    EXPECT_NE(first.text.find("from 0x0c000000 to 0x08000000"), std::string::npos) << "the first one's text";
    EXPECT_EQ(first.where->pc, 0x100u);
    EXPECT_EQ(describe(first).substr(describe(first).size() - 16), "; 2 more like it");
    ASSERT_EQ(log.faults().size(), 1u);
    EXPECT_EQ(log.faults()[0].count, 3u);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(faulted.size(), 1u);

    // Each of these is a new entry: another site, another kind of entry,
    // another word (digits inside names are words), a different wording.
    pc = 0x104;
    log.once(LogKind::GuestError, "dma0: unit from 0x0c000000 to 0x08000000 where nothing answers (from f+0x8)");
    pc = 0x100;
    log.once(LogKind::Unimplemented, "dma0: unit from 0x0c000000 to 0x08000000 where nothing answers (from f+0x4)");
    log.once(LogKind::GuestError, "dma1: unit from 0x0c000000 to 0x08000000 where nothing answers (from f+0x4)");
    log.once(LogKind::GuestError, "dma0: unit from 0x0c000000 to 0x08000000 (from f+0x4)");
    EXPECT_EQ(log.entries().size(), 5u);
    EXPECT_EQ(log.faults().size(), 5u);
    EXPECT_EQ(log.dropped(), 0u);
    EXPECT_NE(log.repeats().find("; 2 more like it"), std::string::npos) << log.repeats();
}

TEST(LogNumbers, NumbersGoAndNamesStay) {
    const struct {
        const char* text;
        const char* kind;
    } cases[] = {
        {"write at unknown offset 0x00000030", "write at unknown offset #"},
        {"watchdog reset #12 at 1320.96 ms", "watchdog reset ## at # ms"},
        {"L3CLOCK low for 0 ns (250 ns at least)", "L3CLOCK low for # ns (# ns at least)"},
        {"bdma0: TCNTO3 from main+0x1c, x86 0x", "bdma0: TCNTO3 from main+#, x86 #x"},
        {"a.5 and 7. and 0xg", "a.# and #. and #xg"},
    };
    for (const auto& c : cases) EXPECT_EQ(withoutNumbers(c.text), c.kind) << c.text;
}

TEST_F(LogTest, ItsMemoryIsBoundedAndWhatItDropsIsCounted) {
    const std::string longTail(4 * Log::kMaxText, 'x');
    constexpr std::uint32_t kSites = 20000;
    for (std::uint32_t i = 0; i < kSites; ++i, pc += 4) log.once(LogKind::Unimplemented, "feature " + longTail);
    EXPECT_EQ(log.entries().size(), Log::kMaxEntries);
    EXPECT_EQ(log.dropped(), kSites - Log::kMaxEntries);
    EXPECT_EQ(log.entries()[0].text.size(), Log::kMaxText);
    EXPECT_EQ(log.faults().size(), Log::kMaxFaults);
    EXPECT_EQ(faulted.size(), Log::kMaxFaults);
    EXPECT_LE(log.bytes(), (Log::kMaxEntries + Log::kMaxFaults) * (2 * Log::kMaxText + 256));
    ASSERT_EQ(told.size(), Log::kMaxEntries + 1) << "each entry, and once that the log is full";
    EXPECT_NE(told.back().find("the log is full"), std::string::npos);
    EXPECT_NE(log.repeats().find(std::to_string(kSites - Log::kMaxEntries) + " more messages dropped"),
              std::string::npos);
}

TEST_F(LogTest, AFullLogStillKeepsTheFaultsThatFailARun) {
    for (std::uint32_t i = 0; i < Log::kMaxEntries; ++i, pc += 4) log.once(LogKind::Info, "note");
    log.once(LogKind::GuestError, "read at unknown offset 0x00000028");
    log.once(LogKind::GuestError, "read at unknown offset 0x0000002c");
    EXPECT_EQ(log.entries().size(), Log::kMaxEntries);
    ASSERT_EQ(log.faults().size(), 1u);
    EXPECT_EQ(log.faults()[0].text, "read at unknown offset 0x00000028");
    EXPECT_EQ(log.faults()[0].count, 2u);
    EXPECT_EQ(log.dropped(), 2u);
    EXPECT_EQ(faulted.size(), 1u);
}

// ARM code placed in RAM: r0 <- 0x01d60000 (a block of the chip this board
// does not model), r2 <- 2^16; then a store to r0, r0 += 4 within the
// block's 64 KB, until r2 is 0.
constexpr std::uint32_t kRunaway[] = {
    0xe3a00776,  // mov r0, #0x01d80000
    0xe2400802,  // sub r0, r0, #0x20000
    0xe3a02801,  // mov r2, #0x10000
    0xe4801004,  // loop: str r1, [r0], #4
    0xe3c00801,  // bic r0, r0, #0x10000
    0xe2522001,  // subs r2, r2, #1
    0x1afffffb,  // bne loop
    0xeafffffe,  // b .
};

TEST(LogRunaway, AGuestLoopOverUnmodelledRegistersHoldsOneEntry) {
    BareBoard b;
    b.board.log().expectFault("no device model");
    constexpr std::uint32_t kCode = board::kRamBase + 0x1000;
    std::memcpy(b.board.ram(kCode, sizeof kRunaway), kRunaway, sizeof kRunaway);
    b.board.cpu().setCpsr(static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrI | kCpsrF);
    b.board.cpu().setPc(kCode);
    b.board.runFor(seconds(1));
    ASSERT_EQ(b.board.cpu().pc(), kCode + 28) << "the loop ran to its end";
    ASSERT_EQ(b.board.log().entries().size(), 1u) << b.board.log().repeats();
    const LogEntry& e = b.board.log().entries()[0];
    EXPECT_EQ(e.count, 1u << 16);
    EXPECT_NE(e.text.find("no device model: write at 0x01d60000"), std::string::npos) << e.text;
    EXPECT_LT(e.where->pc - kCode, sizeof kRunaway) << "in the loop";
    EXPECT_LT(b.board.log().bytes(), 4096u);
}

TEST(LogRunaway, ARunawayDmaHoldsOneEntry) {
    BareBoard b;
    b.board.log().expectFault("where nothing answers");
    using enum Zdma::Register;
    // Bytes from RAM to 0x08000000 on, where no memory or device answers,
    // each unit a new address that nothing answers.
    constexpr std::uint32_t kUnits = 0xffff;
    b.write(Zdma::kBase + ZDISRC, 1u << 28 | board::kRamBase);
    b.write(Zdma::kBase + ZDIDES, 2u << 30 | 1u << 28 | 0x08000000);
    b.write(Zdma::kBase + ZDICNT, 0x24000000 | kUnits);
    b.write(Zdma::kBase + ZDICNT, b.read(Zdma::kBase + ZDICNT) | 0x00100000);
    b.write(Zdma::kBase + ZDCON, 1);
    b.pass(seconds(2));
    EXPECT_EQ(b.board.zdma().status(0), Zdma::Status::TerminalCount);
    ASSERT_EQ(b.board.log().entries().size(), 1u) << b.board.log().repeats();
    EXPECT_EQ(b.board.log().entries()[0].count, kUnits);
    EXPECT_NE(b.board.log().entries()[0].text.find("from 0x0c000000 to 0x08000000"), std::string::npos)
        << b.board.log().entries()[0].text;
    EXPECT_LT(b.board.log().bytes(), 4096u);
}

}  // namespace
}  // namespace emu
