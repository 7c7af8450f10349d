// Inputs laid out at virtual times reach the board's pins at those times,
// whatever the steps the board is run in, in the order they were laid out.
#include <gtest/gtest.h>

#include <vector>

#include "digit_counter.h"
#include "harness/input_schedule.h"
#include "harness/session.h"

namespace emu {
namespace {

// The counter program leaves port G to the inputs; the fixture records
// every change of a port G input with its time.
class InputScheduleTest : public ::testing::Test {
protected:
    struct Change {
        double ms;
        int pin;
        bool level;
    };

    InputScheduleTest() : session(digitCounterSession()), inputs(session.board()) {
        session.board().gpio().addInputListener([this](Port port, int pin, bool level) {
            if (port == Port::G) changes.push_back({toMilliseconds(session.now()), pin, level});
        });
    }
    Session session;
    InputSchedule inputs;
    std::vector<Change> changes;
};

// An input happens at the first instruction boundary at or after its time;
// the counter's countdown loop is fast-forwarded by whole iterations, so
// here at most one iteration later: 4 instructions of 4 cycles at the
// reset clock of 51.2 MHz, 312.5 ns.
constexpr double kLoopIterationMs = 0.0003125;

TEST_F(InputScheduleTest, InputsHappenAtTheirTimesWhateverTheRunSteps) {
    const int left = PushButtons::pin(Button::Left);
    inputs.pressKey(microseconds(12'345), 5, milliseconds(10));
    inputs.pressButton(milliseconds(30), Button::Left, microseconds(2'500));
    // Run in uneven steps that straddle every input.
    for (VirtualTime t = 0; t < milliseconds(40); t += microseconds(7'000)) ASSERT_TRUE(session.runUntil(t));
    ASSERT_TRUE(session.runUntil(milliseconds(40)));

    const Change expected[] = {
        {12.345, Keypad::kInterruptPin, false},
        {22.345, Keypad::kInterruptPin, true},
        {30.0, left, false},
        {32.5, left, true},
    };
    ASSERT_EQ(changes.size(), std::size(expected));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_NEAR(changes[i].ms, expected[i].ms, kLoopIterationMs + 1e-9) << i;
        EXPECT_GE(changes[i].ms, expected[i].ms) << i;
        EXPECT_EQ(changes[i].pin, expected[i].pin) << i;
        EXPECT_EQ(changes[i].level, expected[i].level) << i;
    }
    EXPECT_EQ(inputs.pending(), 0u);
}

TEST_F(InputScheduleTest, InputsAtOneTimeHappenInTheOrderLaidOut) {
    inputs.key(milliseconds(5), 2, true);
    inputs.key(milliseconds(5), 2, false);
    inputs.key(milliseconds(5), 7, true);
    inputs.at(milliseconds(5), [this] { inputs.key(milliseconds(5), 7, false); });  // laid out while firing
    EXPECT_EQ(inputs.pending(), 4u);
    ASSERT_TRUE(session.runUntil(milliseconds(6)));
    EXPECT_FALSE(session.board().keypad().anyHeld());
    EXPECT_EQ(inputs.pending(), 0u);
}

TEST_F(InputScheduleTest, TapsAndDragsMoveTheTouchAndLetGo) {
    inputs.tap(milliseconds(1), 10.5, 20.5, milliseconds(4));
    inputs.drag(milliseconds(10), {0, 0}, {100, 50}, milliseconds(10), 10);
    ASSERT_TRUE(session.runUntil(milliseconds(3)));
    EXPECT_TRUE(session.touched());
    EXPECT_EQ(session.board().touchPanel().x(), 10.5);
    ASSERT_TRUE(session.runUntil(milliseconds(6)));
    EXPECT_FALSE(session.touched());
    ASSERT_TRUE(session.runUntil(microseconds(15'500)));  // after the fifth step of ten
    EXPECT_DOUBLE_EQ(session.board().touchPanel().x(), 50);
    EXPECT_DOUBLE_EQ(session.board().touchPanel().y(), 25);
    ASSERT_TRUE(session.runUntil(milliseconds(21)));
    EXPECT_FALSE(session.touched());
}

TEST_F(InputScheduleTest, DroppedScheduleDeliversNothingMore) {
    {
        InputSchedule brief(session.board());
        brief.pressKey(milliseconds(5), 1, milliseconds(1));
    }
    ASSERT_TRUE(session.runUntil(milliseconds(10)));
    EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace emu
