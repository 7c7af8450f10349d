// External interrupts of the I/O ports: the trigger modes of EXTINT on a
// direct source (EINT1) and on the shared one (EINT6, with EXTINTPND).
#include <gtest/gtest.h>

#include "bare_board.h"

namespace emu {
namespace {

using enum Gpio::Register;
using enum InterruptController::Register;
constexpr std::uint32_t kGpio = Gpio::kBase;
constexpr std::uint32_t kIntc = InterruptController::kBase;

struct Pin {
    int eint;
    int source;               // interrupt controller bit
    std::uint32_t extintpnd;  // EXTINTPND bit, 0 for EINT0..EINT3
};

class ExternalInterrupt : public ::testing::Test {
protected:
    // The pin in its EINT function, pulled up (idle high), with `code`.
    void configure(const Pin& pin, std::uint32_t code) {
        b.write(kGpio + PCONG, 3u << (2 * pin.eint));
        b.write(kGpio + PUPG, 0);
        b.write(kGpio + EXTINT, code << (4 * pin.eint));
    }
    void drive(const Pin& pin, bool level) { b.board.gpio().setInput(Port::G, pin.eint, level); }
    bool pending(const Pin& pin) {
        bool source = (b.read(kIntc + INTPND) >> pin.source) & 1;
        if (!pin.extintpnd) return source;
        bool own = b.read(kGpio + EXTINTPND) & pin.extintpnd;
        EXPECT_EQ(own, source) << "EXTINTPND and the shared source agree";
        return source && own;
    }
    void clear(const Pin& pin) {
        if (pin.extintpnd) b.write(kGpio + EXTINTPND, pin.extintpnd);
        b.write(kIntc + I_ISPC, 1u << pin.source);
    }

    BareBoard b;
};

struct TriggerCase {
    std::uint32_t code;
    // Pending (after a clear) while high, just after falling, after a clear
    // while low, just after rising, after a clear while high.
    bool high, fallen, low, risen, highAgain;
};

class Trigger : public ExternalInterrupt, public ::testing::WithParamInterface<std::tuple<Pin, TriggerCase>> {};

TEST_P(Trigger, ModesOfExtint) {
    auto [pin, c] = GetParam();
    configure(pin, c.code);
    clear(pin);
    EXPECT_EQ(pending(pin), c.high) << "idle high";
    drive(pin, false);
    EXPECT_EQ(pending(pin), c.fallen) << "falling";
    clear(pin);
    EXPECT_EQ(pending(pin), c.low) << "held low";
    drive(pin, true);
    EXPECT_EQ(pending(pin), c.risen) << "rising";
    clear(pin);
    EXPECT_EQ(pending(pin), c.highAgain) << "held high";
}

INSTANTIATE_TEST_SUITE_P(Modes, Trigger,
                         ::testing::Combine(::testing::Values(Pin{1, 24, 0}, Pin{6, 21, 1u << 2}),
                                            // A level latches its request: it stays
                                            // pending after the level ends, until cleared.
                                            ::testing::Values(TriggerCase{0, false, true, true, true, false},
                                                              TriggerCase{1, true, true, false, true, true},
                                                              TriggerCase{2, false, true, false, false, false},
                                                              TriggerCase{3, false, true, false, false, false},
                                                              TriggerCase{4, false, false, false, true, false},
                                                              TriggerCase{5, false, false, false, true, false},
                                                              TriggerCase{6, false, true, false, true, false},
                                                              TriggerCase{7, false, true, false, true, false})));

TEST_F(ExternalInterrupt, APinOutsideItsEintFunctionRequestsNothing) {
    const Pin eint2{2, 23, 0};
    b.write(kGpio + EXTINT, 2u << 8);  // falling edge, pin still an input
    drive(eint2, false);
    drive(eint2, true);
    drive(eint2, false);
    EXPECT_FALSE(pending(eint2));
    // Selecting the function while the pin is low is not an edge.
    b.write(kGpio + PCONG, 3u << 4);
    EXPECT_FALSE(pending(eint2));
    drive(eint2, true);
    drive(eint2, false);
    EXPECT_TRUE(pending(eint2));
}

TEST_F(ExternalInterrupt, ExtintpndKeepsEachSharedInputApart) {
    b.write(kGpio + PCONG, 0xf000);  // PG6, PG7: EINT6, EINT7
    b.write(kGpio + EXTINT, 0x22000000);
    b.board.gpio().setInput(Port::G, 6, false);
    b.board.gpio().setInput(Port::G, 7, false);
    EXPECT_EQ(b.read(kGpio + EXTINTPND), 0xcu);
    EXPECT_EQ(b.read(kIntc + INTPND), 1u << 21);
    b.write(kGpio + EXTINTPND, 0x4);
    EXPECT_EQ(b.read(kGpio + EXTINTPND), 0x8u);
    b.write(kGpio + EXTINTPND, 0x0);
    EXPECT_EQ(b.read(kGpio + EXTINTPND), 0x8u);
}

TEST_F(ExternalInterrupt, TheBoardsSettingRequestsNothingWithPinsIdle) {
    // EINT0, EINT3..EINT5 on low level, the others on falling edges, every
    // interrupt pin pulled up.
    b.write(kGpio + PDATG, 0xff);
    b.write(kGpio + PCONG, 0xf5ff);
    b.write(kGpio + PUPG, 0x30);
    b.write(kGpio + EXTINT, 0x22000220);
    EXPECT_EQ(b.read(kIntc + INTPND), 0u);
    EXPECT_EQ(b.read(kGpio + EXTINTPND), 0u);
}

}  // namespace
}  // namespace emu
