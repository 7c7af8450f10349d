// The strict board: guest errors and unmodelled features are faults that
// carry where the firmware was; tests declare the ones they provoke; the
// board refuses what its wiring cannot serve (a device without its pins)
// and reports the cache, which this firmware must not enable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bare_board.h"

namespace emu {
namespace {

constexpr std::uint32_t kGpio = Gpio::kBase;
constexpr std::uint32_t kLcd = LcdController::kBase;

TEST(StrictBoard, AFaultRecordsThePcTheSymbolAndTheTime) {
    BareBoard b;
    std::vector<LogEntry> told;
    b.board.log().setFaultHandler([&](const LogEntry& e) { told.push_back(e); });
    b.pass(milliseconds(2));
    // The time passes before the read so that the entry is stamped 2.000 ms. No symbol covers
    // 0x120 here, so the locator gives the address as the name, and the description below shows it
    // twice.
    b.board.cpu().setPc(0x120);
    b.read(InterruptController::kBase + 0x28);
    ASSERT_EQ(b.board.log().faults().size(), 1u);
    const LogEntry& e = b.board.log().faults()[0];
    EXPECT_EQ(e.kind, LogKind::GuestError);
    ASSERT_TRUE(e.where);
    EXPECT_EQ(e.where->pc, 0x120u);
    EXPECT_EQ(e.where->symbol, "0x00000120");
    EXPECT_EQ(e.where->time, b.now());
    EXPECT_EQ(describe(e),
              "[guest error] interrupt controller: read at unknown offset 0x00000028 (from 0x00000120) "
              "(pc 0x00000120 0x00000120, 2.000 ms)");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, e.text);
}

TEST(StrictBoard, ADeclaredFaultIsLoggedButIsNoFault) {
    BareBoard b;
    // The declaration matches part of a message. The read below contains these words and stays out
    // of faults(), while the later write to the same offset is worded differently and still
    // counts.
    b.board.log().expectFault("read at unknown offset");
    b.read(InterruptController::kBase + 0x28);
    EXPECT_TRUE(b.board.log().contains("interrupt controller: read at unknown offset"));
    EXPECT_TRUE(b.board.log().faults().empty());
    b.write(InterruptController::kBase + 0x28, 0);
    EXPECT_EQ(b.board.log().faults().size(), 1u) << "only what was declared";
}

TEST(StrictBoard, InfoIsNoFault) {
    BareBoard b(true);
    b.pass(seconds(2));  // the watchdog resets the board
    EXPECT_TRUE(b.board.log().contains("watchdog reset #1"));
    EXPECT_TRUE(b.board.log().faults().empty());
}

// The firmware's panel set-up, 4-bit single scan of 16 grays from 0x0c100000.
void displayOn(BareBoard& b) {
    // The address registers count in half words, hence the shifts by 1. A line is 80 half words,
    // or 320 pixels of 4 bits, and 240 lines of 160 bytes make the 38400 bytes.
    b.write(kLcd + LcdController::LCDSADDR1, 2u << 27 | (0x0c100000 & 0x0fffffff) >> 1);
    b.write(kLcd + LcdController::LCDSADDR2, 1u << 29 | ((0x0c100000 + 38400) & 0x3fffff) >> 1);
    b.write(kLcd + LcdController::LCDSADDR3, 80);
    b.write(kLcd + LcdController::LCDCON2, 0x13cef);
    // Bit 0 of LCDCON1 turns the video output on, so this write comes last, when the addresses and
    // the panel size are already set.
    b.write(kLcd + LcdController::LCDCON1, 0x1c021);
}

TEST(StrictBoard, ThePanelShowsFramesOnlyThroughPortDsLcdFunction) {
    // PCOND has two bits for each pin, and 10 selects the LCD function. 0xaaa9 differs from 0xaaaa
    // in PD0 alone, so a single wrong pin is enough to keep the picture off the panel.
    for (std::uint32_t pcond : {0x0000u, 0xaaa9u, 0xaaaau}) {
        BareBoard b;
        std::fill_n(b.board.ram(0x0c100000, 38400), 38400, 0x55);
        b.write(kGpio + Gpio::PCOND, pcond);
        displayOn(b);
        b.pass(b.board.lcd().framePeriod());
        // The controller scans its frame whatever the port says; only what reaches the panel
        // depends on the pins.
        ASSERT_EQ(b.board.lcd().frameCount(), 1u);
        const bool routed = pcond == 0xaaaa;
        // Each byte 0x55 holds two pixels of gray 5, and an unrouted panel stays at 0.
        EXPECT_EQ(b.board.lcd().pixel(0, 0), routed ? 5 : 0) << std::hex << pcond;
        EXPECT_EQ(b.board.log().contains("frame scanned while its pins are not PD0-PD7"), !routed) << pcond;
    }
}

TEST(StrictBoard, TheConsoleSeesUart0OnlyThroughPe1AndPe2) {
    struct Case {
        std::uint32_t pcone;
        bool sent, received;
    };
    // PE1 is bits 2-3 of PCONE and PE2 bits 4-5, with 10 as the UART function. 0x28 routes both,
    // 0x20 only the receive pin and 0x08 only the transmit pin.
    for (Case c : {Case{0x28, true, true}, Case{0x20, false, true}, Case{0x08, true, false}}) {
        BareBoard b;
        b.write(kGpio + Gpio::PCONE, c.pcone);
        b.write(Uart::kBase0 + Uart::ULCON, 0x3);
        b.write(Uart::kBase0 + Uart::UBRDIV, 0x22);
        b.write(Uart::kBase0 + Uart::UCON, 0x5);
        b.write(Uart::kBase0 + Uart::UTXH, 'A', 1);
        b.board.uart0().receive("B");
        // One frame takes about 0.11 ms at the reset clock, so both characters have had time to
        // cross the line, or to be lost at the pin.
        b.pass(milliseconds(1));
        EXPECT_EQ(b.board.uart0().transmitted(), c.sent ? "A" : "") << std::hex << c.pcone;
        EXPECT_EQ(b.read(Uart::kBase0 + Uart::UTRSTAT) & 1, c.received ? 1u : 0u) << c.pcone;
        EXPECT_EQ(b.board.log().contains("sent while the pin is not PE1 as TxD0"), !c.sent) << c.pcone;
        EXPECT_EQ(b.board.log().contains("arrived while the pin is not PE2 as RxD0"), !c.received) << c.pcone;
    }
}

TEST(StrictBoard, EnablingTheCacheIsReported) {
    BareBoard b;
    // Writing 0 leaves the cache off and raises nothing, which shows that the report comes from
    // the mode bits 1 and 2 set by the next write, not from touching the register.
    b.write(0x01c00000, 0x0);
    EXPECT_TRUE(b.board.log().faults().empty());
    b.write(0x01c00000, 0x6);
    ASSERT_EQ(b.board.log().faults().size(), 1u);
    EXPECT_NE(b.board.log().faults()[0].text.find("cache enabled"), std::string::npos);
}

}  // namespace
}  // namespace emu
