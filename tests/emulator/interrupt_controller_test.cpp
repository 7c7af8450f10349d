// The interrupt controller's registers: pending bits, masks, the IRQ and FIQ
// lines, vectored and non-vectored IRQs and the priorities that choose the
// source of a vectored IRQ.
#include <gtest/gtest.h>

#include "bare_board.h"
#include "board/bootrom/layout.h"

namespace emu {
namespace {

using enum InterruptController::Register;
constexpr std::uint32_t kIntc = InterruptController::kBase;
// Masks all sources at once: a request gets through only with its own INTMSK bit and this one both
// clear.
constexpr std::uint32_t kGlobal = InterruptController::kGlobalMask;

// GoogleTest builds a new fixture, and so a new board in its reset state, for each test and each
// parameter case, so pending bits and priorities never carry over.
class InterruptControllerTest : public ::testing::Test {
protected:
    InterruptController& intc() { return b.board.intc(); }
    // Vectored IRQs, IRQ and FIQ lines on, every source unmasked.
    void openAll() {
        // INTCON's low three bits switch things off when set: bit 0 the FIQ line, bit 1 the IRQ
        // line, bit 2 vectoring. Zero therefore enables all three.
        b.write(kIntc + INTCON, 0x0);
        b.write(kIntc + INTMSK, 0x0);
    }

    BareBoard b;
};

TEST_F(InterruptControllerTest, ResetValues) {
    // 0x7 is non-vectored with both lines off, and INTMSK starts with all 27 bits set, so a test
    // has to open both registers before a source can interrupt.
    EXPECT_EQ(b.read(kIntc + INTCON), 0x7u);
    EXPECT_EQ(b.read(kIntc + INTPND), 0u);
    EXPECT_EQ(b.read(kIntc + INTMOD), 0u);
    EXPECT_EQ(b.read(kIntc + INTMSK), 0x07ffffffu);
    EXPECT_EQ(b.read(kIntc + I_PSLV), 0x1b1b1b1bu);
    EXPECT_EQ(b.read(kIntc + I_PMST), 0x1f1bu);
    EXPECT_EQ(b.read(kIntc + I_CSLV), 0x1b1b1b1bu);
    EXPECT_EQ(b.read(kIntc + I_CMST), 0x1bu);
}

TEST_F(InterruptControllerTest, RequestLatchesWhileMaskedAndClearsByWritingOnes) {
    // Turns the IRQ line on first, so that INTMSK alone holds the request back in the checks
    // below.
    b.write(kIntc + INTCON, 0x1);
    intc().setPending(10);
    intc().setPending(13);
    EXPECT_EQ(b.read(kIntc + INTPND), (1u << 10) | (1u << 13));
    EXPECT_FALSE(intc().irqRequested()) << "every source masked";

    b.write(kIntc + INTMSK, ~(1u << 10) & 0x07ffffff);
    EXPECT_FALSE(intc().irqRequested()) << "the global bit still masks";
    b.write(kIntc + INTMSK, ~((1u << 10) | kGlobal) & 0x07ffffff);
    EXPECT_TRUE(intc().irqRequested());
    // Source 13 is pending too and comes before 10 in the reset priorities, but it is still
    // masked: I_ISPR chooses among unmasked sources only.
    EXPECT_EQ(b.read(kIntc + I_ISPR), 1u << 10);

    b.write(kIntc + I_ISPC, 1u << 10);  // a 0 leaves bit 13 alone
    EXPECT_EQ(b.read(kIntc + INTPND), 1u << 13);
    EXPECT_FALSE(intc().irqRequested());
    EXPECT_EQ(b.read(kIntc + I_ISPR), 0u);
}

TEST_F(InterruptControllerTest, LineEnablesOfIntcon) {
    // Clears the global bit along with the source bits, which leaves INTCON as the only gate.
    b.write(kIntc + INTMSK, 0);
    intc().setPending(5);
    b.write(kIntc + INTCON, 0x2);  // IRQ line off
    EXPECT_FALSE(intc().irqRequested());
    b.write(kIntc + INTCON, 0x0);
    EXPECT_TRUE(intc().irqRequested());
    EXPECT_FALSE(intc().fiqRequested());
}

TEST_F(InterruptControllerTest, VectoredAndNonVectoredEntry) {
    openAll();
    intc().setPending(23);
    EXPECT_EQ(intc().irqVector(), static_cast<std::uint32_t>(BOOTROM_SOURCE_VECTOR(23)));
    // The request from before stays pending; the vector follows the mode at the time irqVector()
    // is called.
    b.write(kIntc + INTCON, 0x4);  // non-vectored: 0x18, the handler reads I_ISPR
    EXPECT_EQ(intc().irqVector(), 0x18u);
    EXPECT_EQ(b.read(kIntc + I_ISPR), 1u << 23);
}

TEST_F(InterruptControllerTest, IntmodSendsASourceToFiq) {
    openAll();
    b.write(kIntc + INTMOD, 1u << 13);
    intc().setPending(13);
    EXPECT_TRUE(intc().fiqRequested());
    EXPECT_FALSE(intc().irqRequested());
    EXPECT_EQ(b.read(kIntc + F_ISPR), 1u << 13);
    EXPECT_EQ(b.read(kIntc + I_ISPR), 0u);

    b.write(kIntc + I_ISPC, 1u << 13);  // not the FIQ's clear register
    EXPECT_TRUE(intc().fiqRequested());
    EXPECT_TRUE(b.board.log().contains("I_ISPC written for a source in FIQ mode"));
    b.write(kIntc + F_ISPC, 1u << 13);
    EXPECT_FALSE(intc().fiqRequested());

    b.write(kIntc + INTCON, 0x1);  // FIQ line off
    intc().setPending(13);
    EXPECT_FALSE(intc().fiqRequested());
}

// A held request is latched again by a clear; after it drops its bit stays
// until the next clear.
TEST_F(InterruptControllerTest, LevelRequestStaysPendingWhileHeldAndUntilCleared) {
    openAll();
    // Unlike setPending(), which latches a single request, setLevel() holds the line until it is
    // called with false.
    intc().setLevel(24, true);
    b.write(kIntc + I_ISPC, 1u << 24);
    EXPECT_EQ(b.read(kIntc + INTPND), 1u << 24);
    intc().setLevel(24, false);
    EXPECT_EQ(b.read(kIntc + INTPND), 1u << 24);
    b.write(kIntc + I_ISPC, 1u << 24);
    EXPECT_EQ(b.read(kIntc + INTPND), 0u);
}

// The pending field is a mask with one bit per source, while chosen is a bit number.
struct PriorityCase {
    const char* what;
    std::uint32_t pslv;
    std::uint32_t pmst;
    std::uint32_t pending;
    int chosen;
};

class Priorities : public InterruptControllerTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(Priorities, ChooseTheSourceOfAVectoredIrq) {
    const PriorityCase& c = GetParam();
    openAll();
    b.write(kIntc + I_PMST, c.pmst);
    b.write(kIntc + I_PSLV, c.pslv);
    for (int bit = 0; bit < 26; ++bit)
        if ((c.pending >> bit) & 1) intc().setPending(bit);
    EXPECT_EQ(intc().irqSource(), c.chosen);
    EXPECT_EQ(intc().irqVector(), static_cast<std::uint32_t>(BOOTROM_SOURCE_VECTOR(c.chosen)));
}

// Priorities are two-bit codes, the highest field first, and code 0 is served first. The reset
// byte 0x1b is 0, 1, 2, 3, so the source in the top field leads. 0xd8 is 3, 1, 2, 0: TIMER0 (bit
// 13) drops to code 3 and TIMER3 (bit 10) gets code 0, so 10 wins. In I_PMST the low byte orders
// the slaves the same way: 0x6c is 1, 2, 3, 0, which puts slave D's bit 7 ahead of slave A's bit
// 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, Priorities,
    ::testing::Values(
        PriorityCase{"reset: TIMER0 before TIMER3", 0x1b1b1b1b, 0x1f1b, (1u << 10) | (1u << 13), 13},
        PriorityCase{"reset: EINT0 before everything", 0x1b1b1b1b, 0x1f1b, 0x03ffffff, 25},
        PriorityCase{"reset: a slave's fixed TICK before slave B", 0x1b1b1b1b, 0x1f1b, (1u << 20) | (1u << 19), 20},
        PriorityCase{"reset: RTC and ADC come last", 0x1b1b1b1b, 0x1f1b, (1u << 0) | (1u << 1) | (1u << 2), 2},
        // Slave C byte with codes 3, 1, 2, 0 for TIMER0..TIMER3.
        PriorityCase{"TIMER3 raised over TIMER0", 0x1b1bd81b, 0x1f1b, (1u << 10) | (1u << 13), 10},
        PriorityCase{"fixed entries stay behind", 0x1b1bd81b, 0x1f1b, (1u << 9) | (1u << 13), 13},
        // Master byte with codes 1, 2, 3, 0 for slaves A..D.
        PriorityCase{"slave D raised over slave A", 0x1b1b1b1b, 0x1f6c, (1u << 25) | (1u << 7), 7},
        PriorityCase{"masters' fixed sources after every slave", 0x1b1b1b1b, 0x1f6c, (1u << 1) | (1u << 20), 20}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(InterruptControllerTest, RotatingPrioritiesAreLoggedAndServedAsFixed) {
    openAll();
    // Keeps the reset order in the low byte but clears the 0x1f above it, which selects fixed
    // priorities.
    b.write(kIntc + I_PMST, 0x001b);
    EXPECT_TRUE(b.board.log().contains("rotating priorities"));
    intc().setPending(10);
    intc().setPending(13);
    EXPECT_EQ(intc().irqSource(), 13);
}

TEST_F(InterruptControllerTest, ARaisedRequestEndsTheCpuSlice) {
    Timing& t = b.board.timing();
    // No virtual time passes in this test, so the slice can only end early through a raised
    // request, not by reaching its end.
    t.setSliceEnd(seconds(1));
    intc().setPending(13);  // masked: no request, the slice goes on
    EXPECT_FALSE(t.sliceOver());
    // The IRQ line is on now, but INTMSK still has its reset value, so there is still no request.
    b.write(kIntc + INTCON, 0x0);
    EXPECT_FALSE(t.sliceOver());
    b.write(kIntc + INTMSK, ~((1u << 13) | kGlobal) & 0x07ffffff);  // unmasking raises the request
    EXPECT_TRUE(t.sliceOver());
}

TEST_F(InterruptControllerTest, BadAccessesAreGuestErrors) {
    b.write(kIntc + INTPND, 1);
    // Both reads are made only for the errors they log, so their values are dropped.
    b.read(kIntc + I_ISPC);
    b.read(kIntc + 0x30);
    EXPECT_EQ(b.read(kIntc + INTPND), 0u);
    EXPECT_TRUE(b.board.log().contains("read-only register"));
    EXPECT_TRUE(b.board.log().contains("write-only pending-clear register"));
    EXPECT_TRUE(b.board.log().contains("unknown offset 0x00000030"));
}

}  // namespace
}  // namespace emu
