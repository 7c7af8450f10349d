// The soak runner: a CI-sized run of the album under random input, a failure
// that its seed repeats exactly, and the album's checks and order switches
// catching a music that stops or falls silent, a menu that gives the
// slideshow back too late and an order button that does not switch.
#include "harness/album/soak.h"

#include <gtest/gtest.h>

#include "album_map.h"
#include "harness/album/soak_album.h"

namespace emu {
namespace {

TEST(Soak, AVirtualMinuteOfTheAlbumUnderRandomInputAtThreeTimesAPersonsPacePasses) {
    SoakOptions options;
    options.duration = seconds(60);
    Soak soak(options);
    // Three times the inputs a person gives: the menus and the ways back
    // within one short run.
    addAlbumSoak(soak, {.pace = 3});
    const SoakReport report = soak.run();
    std::printf("%s", report.summary().c_str());
    EXPECT_TRUE(report.passed) << report.failure;
    EXPECT_GE(report.reached, seconds(60));
    for (const char* input : {"touches", "keys", "buttons"}) EXPECT_GT(report.inputs.at(input), 0u) << input;
    EXPECT_GT(report.photosShown, 0u);
    EXPECT_GE(report.checks.at("music"), 55u);  // a look every virtual second at least
    // An order switch or a leaving of the menus found the way back.
    bool backToTheSlideshow = false;
    for (const std::string& f : report.findings)
        if (f.starts_with("menus: ")) backToTheSlideshow = f.find(" 0 ways back") == std::string::npos;
    EXPECT_TRUE(backToTheSlideshow);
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

// Does something to the board once, at a virtual time, as a check that
// always holds.
class Sabotage : public SoakCheck {
public:
    Sabotage(VirtualTime at, std::function<void(Session&)> act) : at_(at), act_(std::move(act)) {}
    std::string name() const override { return "sabotage"; }
    std::string check(Session& s) override {
        if (act_ && s.now() >= at_) std::exchange(act_, nullptr)(s);
        return {};
    }

private:
    VirtualTime at_;
    std::function<void(Session&)> act_;
};

// Looks at the checks a hundred times in a millisecond, as the ends of
// held inputs may: the music holds until the fault all the same.
class Twitches : public SoakInput {
public:
    std::string name() const override { return "twitches"; }
    VirtualTime meanGap() const override { return seconds(1); }
    bool give(Soak& soak) override {
        for (int i = 0; i < 100; ++i) soak.wait(microseconds(10));
        return true;
    }
};

constexpr std::uint32_t kIiscon = 0x01d18000;
constexpr std::uint32_t kWavHeader = 44;

TEST(Soak, TheMusicCheckFailsAMusicThatStopsOrFallsSilent) {
    struct Case {
        const char* name;
        std::function<void(Session&)> act;
        const char* failure;
    };
    const Case cases[] = {
        {"the interface stopped", [](Session& s) { s.board().bus().write(kIiscon, 0, 4); }, "music: the music stopped"},
        {"the samples zeroed",
         [](Session& s) {
             s.firmware().writeBytes(MAP_MUSIC_FILE + kWavHeader, std::vector<std::uint8_t>(1'000'000, 0));
         },
         "music: the music is silent"},
    };
    for (const Case& c : cases) {
        SoakOptions options;
        options.duration = seconds(40);
        Soak soak(options);
        addAlbumSoak(soak);
        soak.addCheck(std::make_unique<Sabotage>(seconds(20), c.act));
        soak.addInput(std::make_unique<Twitches>());
        const SoakReport report = soak.run();
        EXPECT_FALSE(report.passed) << c.name;
        EXPECT_NE(report.failure.find(c.failure), std::string::npos) << c.name << ": " << report.failure;
        EXPECT_GE(report.reached, seconds(20)) << c.name;
        EXPECT_LT(report.reached, seconds(20) + kLongestQuiet + seconds(3)) << c.name;
    }
}

TEST(Soak, AMenuThatGivesTheSlideshowBackTooLateFailsTheMenusCheck) {
    SoakOptions options;
    options.duration = seconds(120);
    Soak soak(options);
    // Quicker inputs and a tighter bound than a person's, for a short run.
    addAlbumSoak(soak, {.pace = 4, .returnBound = seconds(10)});
    // A menu that waits a minute after its push button's release, not one
    // second: the slideshow comes back too late.
    Session& s = soak.session();
    const ElfSymbol& waitRelease = s.firmware().elf().symbol("menu_waitRelease");
    s.firmware().observe("sw_delay_s", [&s, &waitRelease](const CallSite& c) {
        if (c.returnAddress - waitRelease.address < waitRelease.size) s.board().cpu().setReg(0, 60);
    });
    const SoakReport report = soak.run();
    EXPECT_FALSE(report.passed);
    EXPECT_NE(report.failure.find("menus: no way back to the slideshow"), std::string::npos) << report.failure;
}

TEST(Soak, AnOrderButtonThatDoesNotSwitchFailsTheOrderSwitches) {
    SoakOptions options;
    options.duration = seconds(180);
    Soak soak(options);
    addAlbumSoak(soak, {.pace = 3});
    // The order switched back as its label is redrawn after a touch (not
    // when the menu draws itself): the button does nothing.
    Session& s = soak.session();
    const ElfSymbol& pauseMenu = s.firmware().elf().symbol("menuPausa");
    const std::uint32_t aleatorio = s.firmware().address("aleatorio");
    s.firmware().observe("menuPausa_putOrder", [&](const CallSite& c) {
        if (c.returnAddress - pauseMenu.address < pauseMenu.size)
            s.firmware().write8(aleatorio, s.firmware().read8(aleatorio) ^ 1);
    });
    const SoakReport report = soak.run();
    EXPECT_FALSE(report.passed);
    EXPECT_NE(report.failure.find("order switches: the order button left the order sequential"), std::string::npos)
        << report.failure;
}

}  // namespace
}  // namespace emu
