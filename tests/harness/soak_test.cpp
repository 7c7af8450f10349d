// The soak runner: a CI-sized run (a virtual minute) of the album under random input, and a
// failure that its seed repeats exactly.
#include "harness/soak.h"

#include <gtest/gtest.h>

namespace emu {
namespace {

TEST(Soak, AVirtualMinuteOfTheAlbumUnderRandomInputPasses) {
    SoakOptions options;
    options.duration = seconds(60);
    Soak soak(options);
    addAlbumSoak(soak);
    const SoakReport report = soak.run();
    EXPECT_TRUE(report.passed) << report.failure;
    EXPECT_GE(report.reached, seconds(60));
    for (const char* input : {"touches", "keys", "buttons"}) EXPECT_GT(report.inputs.at(input), 0u) << input;
    EXPECT_GE(report.checks, 3u * 55);  // three checks a virtual second
    std::printf("%s", report.summary().c_str());
}

// Fails at the first check that finds a key held: when depends on the
// seed's inputs alone.
class NoKeyCheck : public SoakCheck {
public:
    std::string name() const override { return "no key"; }
    std::string check(Session& s) override { return s.board().keypad().anyHeld() ? "a key is held" : ""; }
};

TEST(Soak, AFailedCheckEndsTheRunAndItsSeedRepeatsIt) {
    auto failure = [](std::uint64_t seed) {
        SoakOptions options;
        options.seed = seed;
        options.duration = seconds(120);
        options.checkEvery = milliseconds(50);
        Soak soak(options);
        addAlbumSoak(soak);
        soak.addCheck(std::make_unique<NoKeyCheck>());
        const SoakReport report = soak.run();
        EXPECT_FALSE(report.passed) << "seed " << seed;
        EXPECT_LT(report.reached, seconds(120));
        return report.failure;
    };
    const std::string first = failure(7);
    EXPECT_NE(first.find(": no key: a key is held"), std::string::npos) << first;
    EXPECT_EQ(failure(7), first);
    EXPECT_NE(failure(8), first);
}

}  // namespace
}  // namespace emu
