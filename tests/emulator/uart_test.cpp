// UART0 in virtual time: frames at the programmed speed, the transmit FIFO
// that fills and blocks, the receive FIFO fed from the host's line, and the
// FIFO status and interrupt requests.
#include <gtest/gtest.h>

#include "bare_board.h"

namespace emu {
namespace {

constexpr std::uint32_t ULCON0 = 0x01d00000;
constexpr std::uint32_t UCON0 = 0x01d00004;
constexpr std::uint32_t UFCON0 = 0x01d00008;
constexpr std::uint32_t UTRSTAT0 = 0x01d00010;
constexpr std::uint32_t UERSTAT0 = 0x01d00014;
constexpr std::uint32_t UFSTAT0 = 0x01d00018;
constexpr std::uint32_t UTXH0 = 0x01d00020;
constexpr std::uint32_t URXH0 = 0x01d00024;
constexpr std::uint32_t UBRDIV0 = 0x01d00028;
constexpr std::uint32_t PLLCON = 0x01d80000;
constexpr std::uint32_t LOCKTIME = 0x01d8000c;
constexpr std::uint32_t INTPND = 0x01e00004;

// 10 bits of 16 x 35 cycles at 64 MHz.
constexpr VirtualTime kFrame = 87'500'000;  // ps

class UartTest : public ::testing::Test {
protected:
    // The console's setting: 64 MHz, 8N1, UBRDIV 34, FIFOs on, polled.
    UartTest() {
        b.write(LOCKTIME, 0);
        b.write(PLLCON, 0x38021);
        b.write(UFCON0, 0x1);
        b.write(ULCON0, 0x3);
        b.write(UBRDIV0, 0x22);
        b.write(UCON0, 0x5);
    }
    void send(const std::string& s) {
        for (char c : s) b.write(UTXH0, static_cast<std::uint8_t>(c), 1);
    }
    const std::string& sent() { return b.board.uart0().transmitted(); }

    BareBoard b;
};

TEST_F(UartTest, ACharacterTakesOneFrameAtTheProgrammedSpeed) {
    send("A");
    b.pass(kFrame - 1);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(b.read(UTRSTAT0), 0x2u) << "FIFO empty, transmitter busy";
    b.pass(1);
    EXPECT_EQ(sent(), "A");
    EXPECT_EQ(b.read(UTRSTAT0), 0x6u);
}

struct FrameCase {
    std::uint32_t pllcon, ulcon, ubrdiv;
    VirtualTime frame;
};

class FrameLength : public UartTest, public ::testing::WithParamInterface<FrameCase> {};

// Start bit, data bits, parity, stop bits; each 16 x (UBRDIV + 1) MCLK cycles.
TEST_P(FrameLength, FollowsLineControlBaudDivisorAndMclk) {
    const FrameCase& c = GetParam();
    b.write(PLLCON, c.pllcon);
    b.write(ULCON0, c.ulcon);
    b.write(UBRDIV0, c.ubrdiv);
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
    EXPECT_EQ(b.read(UFSTAT0), 0x200u) << "full: the count field reads 0";
    send("X");
    EXPECT_TRUE(b.board.log().contains("transmit buffer full"));
    b.pass(kFrame);
    EXPECT_EQ(b.read(UFSTAT0), 0xf0u);
    b.pass(16 * kFrame);
    EXPECT_EQ(sent(), "0123456789abcdefg");
    EXPECT_EQ(b.read(UFSTAT0), 0u);
}

TEST_F(UartTest, ReceivedCharactersArriveOneFrameApart) {
    b.board.uart0().receive("hi");
    b.pass(kFrame);
    EXPECT_EQ(b.read(UFSTAT0), 0x1u);
    EXPECT_EQ(b.read(UTRSTAT0) & 1, 1u);
    b.pass(kFrame);
    EXPECT_EQ(b.read(UFSTAT0), 0x2u);
    EXPECT_EQ(b.read(URXH0, 1), static_cast<std::uint32_t>('h'));
    EXPECT_EQ(b.read(URXH0, 1), static_cast<std::uint32_t>('i'));
    EXPECT_EQ(b.read(UTRSTAT0) & 1, 0u);
}

TEST_F(UartTest, AFullReceiveFifoReadsCountZeroWithItsFlagAndOverruns) {
    b.board.uart0().receive("abcdefghijklmnopq");
    b.pass(16 * kFrame);
    EXPECT_EQ(b.read(UFSTAT0), 0x100u);
    b.pass(kFrame);
    EXPECT_EQ(b.board.uart0().lost(), 1u);
    EXPECT_EQ(b.read(UERSTAT0), 0x1u) << "overrun";
    EXPECT_EQ(b.read(UERSTAT0), 0x0u) << "cleared by the read";
    EXPECT_EQ(b.read(URXH0, 1), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(b.read(UFSTAT0), 0xfu);
}

TEST_F(UartTest, CharactersAreLostWhileTheReceiverIsOff) {
    b.write(UCON0, 0x4);
    b.board.uart0().receive("zz");
    b.pass(2 * kFrame);
    EXPECT_EQ(b.read(UFSTAT0), 0u);
    EXPECT_EQ(b.board.uart0().lost(), 2u);
}

TEST_F(UartTest, FifoTriggerLevelsRequestInterrupts) {
    b.write(0x01e00024, 0xffffffff);  // I_ISPC: clear what the set-up raised
    b.board.uart0().receive("1234");
    b.pass(3 * kFrame);
    EXPECT_FALSE(b.read(INTPND) & (1u << 7));
    b.pass(kFrame);
    EXPECT_TRUE(b.read(INTPND) & (1u << 7)) << "receive FIFO at its trigger level of 4";

    send("ab");
    EXPECT_FALSE(b.read(INTPND) & (1u << 3));
    b.pass(kFrame);
    EXPECT_TRUE(b.read(INTPND) & (1u << 3)) << "transmit FIFO empty again";
}

}  // namespace
}  // namespace emu
