// The window's pacing against a simulated board whose LCD changes its
// picture at every refresh for a while (an effect) and then holds it: every
// picture is shown in a pass of its own at 1×, the passes come a tick apart
// while the picture changes and further apart while it stands still, the
// board catches up once the picture holds, and it never falls behind
// without bound, however late the passes come or however slow the board.
#include "pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace sim {
namespace {

constexpr double kRefresh = 1 / 59.43;  // s: the LCD's refresh
constexpr double kEffectFrom = 1.0;     // s of virtual time
constexpr double kEffectTo = 1.7;       // s
constexpr double kRun = kEffectTo + 2;  // s of virtual time at the speed
constexpr double kStill = Pacer::kStillTicks * Pacer::kTick;

// The number of pictures in the virtual time span (from, to]: one at each
// refresh of the effect.
int pictures(emu::VirtualTime from, emu::VirtualTime to) {
    auto index = [](emu::VirtualTime t) {
        const double s = emu::toMilliseconds(t) / 1000;
        return static_cast<int>(std::floor((std::clamp(s, kEffectFrom, kEffectTo) - kEffectFrom) / kRefresh));
    };
    return index(to) - index(from);
}

struct Paced {
    int mostPicturesInAPass = 0;
    double mostBehind = 0;  // s of virtual time the board was behind the wall clock × speed after a pass
    double mostRun = 0;     // s of virtual time run in a pass
    int stillPasses = 0;    // passes in the last wall second, the picture held
    double behindAtEnd = 0;
};

// Passes at the times the pacer asks for, each up to `lateBy` s late; each
// step of the board takes `slowness` × its virtual span of wall time.
Paced simulate(double speed, double lateBy, double slowness) {
    Pacer pacer(speed);
    pacer.anchor(0, 0);
    std::mt19937 gen(3);
    emu::VirtualTime board = 0;
    double wall = 0;
    Paced r;
    const double wallEnd = kRun / speed;
    while (wall < wallEnd) {
        int shown = 0;
        const emu::VirtualTime from = board;
        pacer.pass(wall, board, std::nullopt, [&](emu::VirtualTime end) {
            const int n = pictures(board, end);
            wall += slowness * emu::toMilliseconds(end - board) / 1000;
            board = end;
            shown += n;
            return n ? Pacer::Step::Changed : Pacer::Step::Unchanged;
        });
        const double behind = wall * speed - emu::toMilliseconds(board) / 1000;
        r.mostPicturesInAPass = std::max(r.mostPicturesInAPass, shown);
        r.mostBehind = std::max(r.mostBehind, behind);
        r.mostRun = std::max(r.mostRun, emu::toMilliseconds(board - from) / 1000);
        if (wall >= wallEnd - 1) ++r.stillPasses;
        r.behindAtEnd = behind;
        wall = std::max(wall, pacer.nextPass()) + std::uniform_real_distribution<>(0, lateBy)(gen);
    }
    return r;
}

TEST(Pacer, ShowsEveryPictureAtOneTimesAndCatchesUpOnceThePictureHolds) {
    const struct {
        const char* what;
        double lateBy;
    } cases[] = {{"passes on time", 0}, {"passes up to 4 ms late", 0.004}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Paced r = simulate(1, c.lateBy, 0);
        EXPECT_EQ(r.mostPicturesInAPass, 1);
        // A picture that comes while the picture holds waits for the next
        // pass, and the board stays as far behind until it holds again.
        EXPECT_LE(r.mostBehind, kStill + c.lateBy + 1e-9);
        EXPECT_LE(r.behindAtEnd, c.lateBy + 1e-9);
        EXPECT_GE(r.stillPasses, static_cast<int>(1 / (kStill + c.lateBy)));
        EXPECT_LE(r.stillPasses, static_cast<int>(1 / kStill) + 1);
    }
}

// Where the board keeps up, it stays less than a still pass behind; where
// it cannot, no pass runs it more than kMaxLag (× the speed) to catch up.
TEST(Pacer, KeepsUpAtOtherSpeedsAndSlowsWhereTheBoardCannot) {
    const struct {
        const char* what;
        double speed, slowness;
        bool keepsUp;
    } cases[] = {
        {"4x: pictures in every step, a step a pass", 4, 0, true},
        {"1/4x", 0.25, 0, true},
        {"a board at half the wall clock's pace", 1, 2, false},
        {"8x on a board at a quarter of it", 8, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Paced r = simulate(c.speed, 0, c.slowness);
        if (c.keepsUp) {
            EXPECT_LE(r.mostBehind, c.speed * kStill + 1e-9);
        }
        EXPECT_LE(r.mostRun, c.speed * (Pacer::kMaxLag + Pacer::kTick) + 1e-9);
        EXPECT_GT(r.mostRun, 0);
    }
}

// An input, or the sound's queue running low, brings the next pass forward,
// but never to less than a tick after the last (sooner passes would not
// fill the queue any faster: the window would spin).
TEST(Pacer, AnInputOrTheSoundBringsTheNextPassForwardToATickAfterTheLastAtMost) {
    Pacer pacer(1);
    pacer.anchor(0, 0);
    const auto unchanged = [](emu::VirtualTime) { return Pacer::Step::Unchanged; };
    pacer.pass(0, 0, std::nullopt, unchanged);
    pacer.pass(1, 0, std::nullopt, unchanged);
    EXPECT_DOUBLE_EQ(pacer.nextPass(), 1 + kStill) << "still";
    pacer.soonest(1.03);
    EXPECT_DOUBLE_EQ(pacer.nextPass(), 1.03);
    pacer.soonest(1.001);
    EXPECT_DOUBLE_EQ(pacer.nextPass(), 1 + Pacer::kTick);
    pacer.pass(1.02, 0, std::nullopt, unchanged);
    pacer.input(1.025);
    EXPECT_DOUBLE_EQ(pacer.nextPass(), 1.02 + Pacer::kTick);
    pacer.pass(1.04, 0, std::nullopt, unchanged);
    EXPECT_DOUBLE_EQ(pacer.nextPass(), 1.02 + 2 * Pacer::kTick) << "a tick after the time it was due, for a while";
    pacer.keepTicking(true);
    pacer.pass(2, 0, std::nullopt, unchanged);
    EXPECT_DOUBLE_EQ(pacer.nextPass(), 2 + Pacer::kTick);
}

}  // namespace
}  // namespace sim
