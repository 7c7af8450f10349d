// UART0 in virtual time: frames at the programmed speed, the transmit FIFO
// that fills and blocks, the receive FIFO fed from the host's line, and the
// FIFO status and interrupt requests.
#include <gtest/gtest.h>

#include "bare_board.h"

namespace emu {
namespace {

using enum Uart::Register;
using enum ClockPower::Register;
using enum InterruptController::Register;
constexpr std::uint32_t kUart0 = Uart::kBase0;
constexpr std::uint32_t kClock = ClockPower::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;

// 10 bits of 16 x 35 cycles at 64 MHz.
constexpr VirtualTime kFrame = 87'500'000;  // ps

class UartTest : public ::testing::Test {
protected:
    // The console's setting: 64 MHz, 8N1, UBRDIV 34, FIFOs on, polled, on
    // PE1 and PE2 as TxD0 and RxD0.
    UartTest() {
        b.write(Gpio::kBase + Gpio::PCONE, 0x28);
        b.write(kClock + LOCKTIME, 0);
        b.write(kClock + PLLCON, 0x38021);
        b.write(kUart0 + UFCON, 0x1);
        b.write(kUart0 + ULCON, 0x3);
        b.write(kUart0 + UBRDIV, 0x22);
        b.write(kUart0 + UCON, 0x5);
    }
    void send(const std::string& s) {
        for (char c : s) b.write(kUart0 + UTXH, static_cast<std::uint8_t>(c), 1);
    }
    const std::string& sent() { return b.board.uart0().transmitted(); }

    BareBoard b;
};

TEST_F(UartTest, ACharacterTakesOneFrameAtTheProgrammedSpeed) {
    send("A");
    b.pass(kFrame - 1);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(b.read(kUart0 + UTRSTAT), 0x2u) << "FIFO empty, transmitter busy";
    b.pass(1);
    EXPECT_EQ(sent(), "A");
    EXPECT_EQ(b.read(kUart0 + UTRSTAT), 0x6u);
}

struct FrameCase {
    std::uint32_t pllcon, ulcon, ubrdiv;
    VirtualTime frame;
};

class FrameLength : public UartTest, public ::testing::WithParamInterface<FrameCase> {};

// Start bit, data bits, parity, stop bits; each 16 x (UBRDIV + 1) MCLK cycles.
TEST_P(FrameLength, FollowsLineControlBaudDivisorAndMclk) {
    const FrameCase& c = GetParam();
    b.write(kClock + PLLCON, c.pllcon);
    b.write(kUart0 + ULCON, c.ulcon);
    b.write(kUart0 + UBRDIV, c.ubrdiv);
    EXPECT_EQ(cyclesToTime(b.board.uart0().frameCycles(), b.board.timing().mclk()), c.frame);
    send("x");
    b.pass(c.frame - 1);
    EXPECT_EQ(sent(), "");
    b.pass(1);
    EXPECT_EQ(sent().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Settings, FrameLength,
                         ::testing::Values(FrameCase{0x38021, 0x03, 0x22, 87'500'000},
                                           FrameCase{0x38080, 0x03, 0x22, 109'375'000},  // the PLL left at reset
                                           FrameCase{0x38021, 0x00, 0x22, 61'250'000},   // 5 data bits
                                           FrameCase{0x38021, 0x2e, 0x22, 96'250'000},   // 7 bits, even parity, 2 stop
                                           FrameCase{0x38021, 0x03, 0x00, 2'500'000}));

TEST_F(UartTest, TheTransmitFifoFillsAndAFullOneLosesTheByte) {
    send("0123456789abcdefg");  // one in the transmitter, sixteen in the FIFO
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0x200u) << "full: the count field reads 0";
    send("X");
    EXPECT_TRUE(b.board.log().contains("transmit buffer full"));
    b.pass(kFrame);
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0xf0u);
    b.pass(16 * kFrame);
    EXPECT_EQ(sent(), "0123456789abcdefg");
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0u);
}

TEST_F(UartTest, ReceivedCharactersArriveOneFrameApart) {
    b.board.uart0().receive("hi");
    b.pass(kFrame);
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0x1u);
    EXPECT_EQ(b.read(kUart0 + UTRSTAT) & 1, 1u);
    b.pass(kFrame);
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0x2u);
    EXPECT_EQ(b.read(kUart0 + URXH, 1), static_cast<std::uint32_t>('h'));
    EXPECT_EQ(b.read(kUart0 + URXH, 1), static_cast<std::uint32_t>('i'));
    EXPECT_EQ(b.read(kUart0 + UTRSTAT) & 1, 0u);
}

TEST_F(UartTest, AFullReceiveFifoReadsCountZeroWithItsFlagAndOverruns) {
    b.board.uart0().receive("abcdefghijklmnopq");
    b.pass(16 * kFrame);
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0x100u);
    b.pass(kFrame);
    EXPECT_EQ(b.board.uart0().lost(), 1u);
    EXPECT_EQ(b.read(kUart0 + UERSTAT), 0x1u) << "overrun";
    EXPECT_EQ(b.read(kUart0 + UERSTAT), 0x0u) << "cleared by the read";
    EXPECT_EQ(b.read(kUart0 + URXH, 1), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0xfu);
}

TEST_F(UartTest, CharactersAreLostWhileTheReceiverIsOff) {
    b.write(kUart0 + UCON, 0x4);
    b.board.uart0().receive("zz");
    b.pass(2 * kFrame);
    EXPECT_EQ(b.read(kUart0 + UFSTAT), 0u);
    EXPECT_EQ(b.board.uart0().lost(), 2u);
}

TEST_F(UartTest, FifoTriggerLevelsRequestInterrupts) {
    b.write(kIntc + I_ISPC, 0xffffffff);  // clear what the set-up raised
    b.board.uart0().receive("1234");
    b.pass(3 * kFrame);
    EXPECT_FALSE(b.read(kIntc + INTPND) & (1u << 7));
    b.pass(kFrame);
    EXPECT_TRUE(b.read(kIntc + INTPND) & (1u << 7)) << "receive FIFO at its trigger level of 4";

    send("ab");
    EXPECT_FALSE(b.read(kIntc + INTPND) & (1u << 3));
    b.pass(kFrame);
    EXPECT_TRUE(b.read(kIntc + INTPND) & (1u << 3)) << "transmit FIFO empty again";
}

}  // namespace
}  // namespace emu
