// The board's input devices and the ADC at register level: what the chip
// reads on its pins and buses while the host holds buttons and keys or
// touches the panel, in exact virtual time.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <tuple>
#include <vector>

#include "bare_board.h"

namespace emu {
namespace {

using enum Gpio::Register;
using enum Adc::Register;
// These tests act as the host on one side of a bare board (buttons, keypad, touch panel) and as
// the chip on the other, reading port G, the keypad bus and the converter's registers. The board's
// state and its clock are shared by all steps of a test, and the steps themselves move that clock
// only through b.pass, so edge times and conversion ends can be compared exactly. Port G edges are
// collected by a listener that has to be installed before the first input. The touch tests build
// on the same fixture and need port E driven and the converter clocked before they convert.
constexpr std::uint32_t kGpio = Gpio::kBase;
constexpr std::uint32_t kAdc = Adc::kBase;

// A board without a program; time passes with the core idle.
class InputDevices : public ::testing::Test {
protected:
    bool pinG(int pin) { return (b.read(kGpio + PDATG) >> pin) & 1; }
    // Records every level change of port G's inputs.
    void watchPortG() {
        // Only changes after this call are recorded, so a test calls it before touching an input.
        // Each entry carries the virtual time of the change, which lets a test check order and
        // timing in one comparison.
        b.board.gpio().addInputListener([this](Port port, int pin, bool level) {
            if (port == Port::G) edges.emplace_back(b.now(), pin, level);
        });
    }

    BareBoard b;
    std::vector<std::tuple<VirtualTime, int, bool>> edges;
};

// Left is wired to pin 6 and Right to pin 7, both active low. No bounce is set here, so each set()
// must give exactly one edge.
TEST_F(InputDevices, HeldButtonsPullTheirPinsLowWithOneEdgeEachWithoutBounce) {
    watchPortG();
    EXPECT_TRUE(pinG(6));
    EXPECT_TRUE(pinG(7));
    b.board.buttons().set(Button::Left, true);
    EXPECT_FALSE(pinG(6));
    EXPECT_TRUE(pinG(7));
    b.board.buttons().set(Button::Right, true);
    EXPECT_FALSE(pinG(7));
    b.pass(milliseconds(5));
    b.board.buttons().set(Button::Left, false);
    b.board.buttons().set(Button::Right, false);
    EXPECT_TRUE(pinG(6));
    EXPECT_TRUE(pinG(7));
    using E = std::tuple<VirtualTime, int, bool>;
    // Both presses carry time 0 because no time passes between them. Comparing the whole vector
    // also catches extra edges, which the level checks above would miss.
    EXPECT_EQ(edges,
              (std::vector<E>{{0, 6, false}, {0, 7, false}, {milliseconds(5), 6, true}, {milliseconds(5), 7, true}}));
}

TEST_F(InputDevices, ButtonBounceTogglesThePinBeforeItSettles) {
    watchPortG();
    b.board.buttons().setBounce(milliseconds(4));
    b.board.buttons().set(Button::Right, true);
    // 10 ms outlasts the 4 ms bounce span, so the press has settled before the release starts its
    // own bounce.
    b.pass(milliseconds(10));
    b.board.buttons().set(Button::Right, false);
    b.pass(milliseconds(10));
    using E = std::tuple<VirtualTime, int, bool>;
    std::vector<E> expected;
    // Changes at 0, 10, 25, 45 and 70 % of the 4 ms span, for the press
    // (from 0 ms) and the release (from 10 ms).
    for (auto [start, level] : {std::pair{milliseconds(0), false}, std::pair{milliseconds(10), true}}) {
        VirtualTime at[] = {0, microseconds(400), microseconds(1000), microseconds(1800), microseconds(2800)};
        // Even steps take the new level and odd ones fall back. With five steps the last is even,
        // so the pin ends settled: a press reads low at 0, high at 400 µs, low at 1000, high at
        // 1800 and low from 2800 µs on.
        for (int i = 0; i < 5; ++i) expected.emplace_back(start + at[i], 7, i % 2 == 0 ? level : !level);
    }
    EXPECT_EQ(edges, expected);
    EXPECT_TRUE(pinG(7));
}

// An input with its pull-up off that nothing drives floats: it reads
// neither its latch nor a constant, but a pattern that moves as the port
// block is written, and repeats while it is not.
TEST_F(InputDevices, AFloatingInputReadsAnUndefinedLevel) {
    b.write(kGpio + PCONF, 0);      // port F all inputs
    b.write(kGpio + PDATF, 0x1ff);  // latches all 1
    b.write(kGpio + PUPF, 0x1ff);   // every pull-up off
    int ones = 0, reads = 0;
    for (int write = 0; write < 16; ++write) {
        const std::uint32_t value = b.read(kGpio + PDATF);
        EXPECT_EQ(b.read(kGpio + PDATF), value) << "the same while nothing changes";
        ones += std::popcount(value);
        reads += 9;
        b.write(kGpio + PDATF, 0x1ff);
    }
    EXPECT_GT(ones, reads / 4);
    EXPECT_LT(ones, 3 * reads / 4) << "not the latch";
    b.write(kGpio + PUPF, 0);
    EXPECT_EQ(b.read(kGpio + PDATF), 0x1ffu) << "pulled up";
    b.write(kGpio + PDATF, 0);
    EXPECT_EQ(b.read(kGpio + PDATF), 0x1ffu);
}

TEST_F(InputDevices, KeypadRowsAnswerTheirRowSelectAddresses) {
    struct Case {
        int key;
        std::uint32_t offset;  // the row's address offset
        std::uint8_t low;      // the low nibble it reads
    };
    const Case cases[] = {{0, 0x1c, 0x7},   {3, 0x1c, 0xe},   {5, 0x1a, 0xb},
                          {0xa, 0x16, 0xd}, {0xc, 0x0e, 0x7}, {0xf, 0x0e, 0xe}};
    for (const Case& c : cases) {
        b.board.keypad().set(c.key, true);
        for (std::uint32_t row : {0x1cu, 0x1au, 0x16u, 0x0eu}) {
            std::uint32_t byte = b.board.bus().read(Keypad::kBase + row, 1);
            EXPECT_EQ(byte & 0xf, row == c.offset ? c.low : 0xfu) << "key " << c.key << " row " << row;
        }
        EXPECT_FALSE(pinG(1)) << "key " << c.key;
        b.board.keypad().set(c.key, false);
        EXPECT_TRUE(pinG(1));
    }
}

// Bits 7 to 4 float: they differ from row to row and from one key change
// to the next, repeat while nothing changes, and follow the seed.
TEST_F(InputDevices, KeypadUpperBitsReadAnUndrivenBus) {
    Keypad& keypad = b.board.keypad();
    auto upper = [&] {
        std::vector<std::uint32_t> nibbles;
        for (std::uint32_t row : {0x1cu, 0x1au, 0x16u, 0x0eu})
            nibbles.push_back(b.board.bus().read(Keypad::kBase + row, 1) >> 4);
        return nibbles;
    };
    std::set<std::uint32_t> seen;
    for (int change = 0; change < 8; ++change) {
        const auto now = upper();
        EXPECT_EQ(upper(), now) << "the same while nothing changes";
        seen.insert(now.begin(), now.end());
        keypad.set(5, change % 2 == 0);
    }
    EXPECT_GE(seen.size(), 8u) << "32 reads over 8 settings: a pattern, not a constant";
    const auto before = upper();
    keypad.setFloatingSeed(1);
    EXPECT_NE(upper(), before);
}

TEST_F(InputDevices, KeypadKeysOfSeveralRowsAndColumnsCombine) {
    watchPortG();
    b.board.keypad().set(1, true);
    b.board.keypad().set(2, true);
    b.board.keypad().set(9, true);
    EXPECT_EQ(b.board.bus().read(Keypad::kBase + 0x1c, 1) & 0xf, 0x9u);
    EXPECT_EQ(b.board.bus().read(Keypad::kBase + 0x16, 1) & 0xf, 0xbu);
    // Rows 0 and 2 selected together wire-AND.
    EXPECT_EQ(b.board.bus().read(Keypad::kBase + 0x14, 1) & 0xf, 0x9u & 0xbu);
    b.board.keypad().set(1, false);
    b.board.keypad().set(2, false);
    EXPECT_FALSE(pinG(1));
    b.board.keypad().set(9, false);
    // EINT1 fell once at the first key and rose once at the last.
    using E = std::tuple<VirtualTime, int, bool>;
    EXPECT_EQ(edges, (std::vector<E>{{0, 1, false}, {0, 1, true}}));
}

class TouchAndAdc : public InputDevices {
protected:
    TouchAndAdc() {
        b.board.timing().setMclk(64'000'000);
        b.write(kGpio + PCONE, 0x5500);  // PE4..PE7 outputs
        b.write(kAdc + ADCPSR, 19);
    }
    // One conversion of `input`, as the firmware runs it.
    std::uint32_t convert(int input) {
        b.write(kAdc + ADCCON, static_cast<std::uint32_t>(input) << 2 | 1);
        b.pass(b.board.adc().startDelay() + b.board.adc().conversionTime());
        EXPECT_TRUE(b.read(kAdc + ADCCON) & 0x40);
        return b.read(kAdc + ADCDAT) & 0x3ff;
    }
};

TEST_F(TouchAndAdc, DriveSettingDecidesWhatTheInputsAndTheDetectPinSee) {
    b.board.touchPanel().touch(160.5, 120.5);
    const std::uint32_t x = b.board.touchPanel().rawX(), y = b.board.touchPanel().rawY();
    EXPECT_EQ(x, 511u);  // 90 + 840 × 160.5 / 320
    EXPECT_EQ(y, 503u);  // 900 − 790 × 120.5 / 240
    struct Case {
        std::uint32_t pdate;
        std::uint32_t ain0, ain1;
        bool detect;
    };
    // 0x60 drives pins 5 and 6 high and puts x on input 1; 0x90 drives 4 and 7 high and puts y on
    // input 0. Only 0xb0, with pin 6 alone low, lets the detect pin see the touch.
    const Case cases[] = {{0xb0, 0, 0, true}, {0x60, 0, x, false}, {0x90, y, 0, false}, {0xf0, 0, 0, false}};
    for (const Case& c : cases) {
        b.write(kGpio + PDATE, c.pdate);
        EXPECT_EQ(convert(0), c.ain0) << std::hex << c.pdate;
        EXPECT_EQ(convert(1), c.ain1) << std::hex << c.pdate;
        EXPECT_EQ(pinG(2), !c.detect) << std::hex << c.pdate;
    }
    // Back in the setting that measures x, so the 0 comes from the release and not from the drive.
    b.write(kGpio + PDATE, 0x60);
    b.board.touchPanel().release();
    EXPECT_EQ(convert(1), 0u);
}

TEST_F(TouchAndAdc, DetectFollowsTouchAndReleaseInTheIdleSetting) {
    watchPortG();
    b.write(kGpio + PDATE, 0xb0);
    b.board.touchPanel().touch(10, 10);
    EXPECT_FALSE(pinG(2));
    b.write(kGpio + PDATE, 0x60);
    EXPECT_TRUE(pinG(2));
    b.write(kGpio + PDATE, 0xb0);
    b.board.touchPanel().release();
    using E = std::tuple<VirtualTime, int, bool>;
    // The two middle edges come from the PDATE writes alone: leaving the idle setting lifts the
    // pin although the panel is still touched, and returning pulls it low again.
    EXPECT_EQ(edges, (std::vector<E>{{0, 2, false}, {0, 2, true}, {0, 2, false}, {0, 2, true}}));
}

TEST_F(TouchAndAdc, EdgesOfTheGlassStayInsideTheTenBitRange) {
    b.write(kGpio + PDATE, 0x60);
    // The bottom-left corner: x is 90 + 0, and y is 900 − 790 = 110.
    b.board.touchPanel().touch(0, 240);
    EXPECT_EQ(convert(1), 90u);
    b.write(kGpio + PDATE, 0x90);
    EXPECT_EQ(convert(0), 110u);
    b.board.touchPanel().touch(500, -3);  // clamped to the top-right corner
    EXPECT_EQ(convert(0), 900u);
    b.write(kGpio + PDATE, 0x60);
    EXPECT_EQ(convert(1), 930u);
}

TEST_F(TouchAndAdc, NoiseStaysWithinItsAmplitudeAndRepeats) {
    b.write(kGpio + PDATE, 0x60);
    b.board.touchPanel().touch(100, 100);
    const int clean = b.board.touchPanel().rawX();
    auto run = [&] {
        // Setting the noise again with the same seed restarts its sequence, which is what makes
        // the second run equal the first.
        b.board.touchPanel().setNoise(3, 1234);
        std::vector<int> v;
        for (int i = 0; i < 40; ++i) v.push_back(static_cast<int>(convert(1)));
        return v;
    };
    std::vector<int> first = run();
    bool varied = false;
    for (int s : first) {
        EXPECT_LE(std::abs(s - clean), 3);
        varied |= s != clean;
    }
    // Without this check a panel that ignored setNoise would pass, since zero deviation is also
    // within 3.
    EXPECT_TRUE(varied);
    EXPECT_EQ(run(), first);
}

// The start bit reads 1 for one A/D clock, 2 × (prescaler + 1) MCLK cycles,
// the flag still set by the conversion before; then the flag reads 0 for
// 16 A/D clocks.  64 MHz, 19: 40 cycles, 625 ns, and 640 cycles, 10 us;
// 64 MHz, 0: 2 cycles, 31.25 ns, and 32, 500 ns; 51.2 MHz, 255: 512 cycles,
// 10 us, and 8192, 160 us.
TEST_F(TouchAndAdc, ConversionTimeFollowsThePrescalerAndMclk) {
    struct Case {
        std::uint64_t mclk;
        std::uint32_t prescaler;
        VirtualTime start, time;
    };
    const Case cases[] = {{64'000'000, 19, 625'000, microseconds(10)},
                          {64'000'000, 0, 31'250, 500'000},
                          {51'200'000, 255, microseconds(10), microseconds(160)}};
    b.write(kGpio + PDATE, 0x60);
    b.board.touchPanel().touch(100, 100);
    b.write(kAdc + ADCCON, 1u << 2 | 1);
    b.pass(b.board.adc().startDelay() + b.board.adc().conversionTime());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prescaler);
        b.board.timing().setMclk(c.mclk);
        b.write(kAdc + ADCPSR, c.prescaler);
        b.write(kAdc + ADCCON, 1u << 2 | 1);
        EXPECT_EQ(b.read(kAdc + ADCCON) & 0x41, 0x41u) << "start bit set, the last flag kept";
        b.pass(c.start - 1);
        EXPECT_EQ(b.read(kAdc + ADCCON) & 0x41, 0x41u);
        b.pass(1);
        EXPECT_EQ(b.read(kAdc + ADCCON) & 0x41, 0u) << "started: start bit clears, flag clears";
        b.pass(c.time - 1);
        EXPECT_EQ(b.read(kAdc + ADCCON) & 0x40, 0u) << c.prescaler;
        b.pass(1);
        EXPECT_EQ(b.read(kAdc + ADCCON) & 0x40, 0x40u) << c.prescaler;
        EXPECT_EQ(b.read(kAdc + ADCDAT), b.board.touchPanel().rawX());
    }
}

TEST_F(TouchAndAdc, SleepReadStartAndInterruptRequest) {
    // The converter's pending bit in the interrupt controller, cleared once seen.
    const std::uint32_t adcBit = 1u << bitOf(InterruptSource::Adc);
    auto requested = [&] {
        const bool pending = b.board.intc().pending() & adcBit;
        b.write(InterruptController::kBase + InterruptController::I_ISPC, adcBit);
        return pending;
    };
    b.write(kGpio + PDATE, 0x60);
    b.board.touchPanel().touch(300, 10);
    // Asleep (the reset state): a start converts nothing.
    b.write(kAdc + ADCCON, 0x20 | 1u << 2 | 1);
    b.pass(milliseconds(1));
    EXPECT_EQ(b.read(kAdc + ADCCON), 0x24u);
    EXPECT_FALSE(requested());
    EXPECT_TRUE(b.board.log().contains("conversion started while the converter sleeps"));
    // Awake with READ_START: each read of ADCDAT starts the next conversion.
    b.write(kAdc + ADCCON, 1u << 2 | 2);
    EXPECT_EQ(b.board.adc().conversions(), 0u);
    b.read(kAdc + ADCDAT);
    EXPECT_TRUE(b.board.adc().converting());
    const VirtualTime oneConversion = b.board.adc().startDelay() + b.board.adc().conversionTime();
    b.pass(oneConversion);
    EXPECT_TRUE(requested());
    EXPECT_EQ(b.read(kAdc + ADCDAT), b.board.touchPanel().rawX());
    b.pass(oneConversion);
    EXPECT_TRUE(requested());
    EXPECT_EQ(b.board.adc().conversions(), 2u);
    EXPECT_EQ(b.read(kAdc + ADCCON), 0x46u);
}

}  // namespace
}  // namespace emu
