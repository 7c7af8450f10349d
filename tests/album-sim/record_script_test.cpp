// --record-script: a person's session in the window (SDL's offscreen
// driver; the inputs fed as the window's events at odd virtual times) and
// the headless replay of the script it wrote show the same frames at the
// same virtual times, and the replay holds the check of the screen taken
// where S was pressed.
#include <SDL.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/scenario_runner.h"
#include "support/scratch_dir.h"
#include "window.h"

namespace sim {
namespace {

using Frames = std::vector<std::pair<emu::VirtualTime, std::size_t>>;

void listen(emu::Session& session, Frames& frames) {
    session.addFrameListener([&frames](const emu::LcdFrame& f, emu::VirtualTime t) {
        const std::string_view codes(reinterpret_cast<const char*>(f.codes.data()), f.codes.size());
        frames.emplace_back(t, std::hash<std::string_view>{}(codes));
    });
}

SDL_Event event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e = event(type);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e = event(type);
    e.key.keysym.sym = k;
    return e;
}

// The person: clicks each calibration box as it shows, leaves the main
// menu with a push button, then in the slideshow a key, a touch and an S.
void person(emu::Session& session, Window& window) {
    const Rect lcd = window.layout().lcd();
    const int scale = window.layout().scale();
    auto runFor = [&](emu::VirtualTime d) { session.runUntil(session.now() + d); };
    while (session.calibrator().calibrations() == 0 && session.now() < emu::seconds(20)) {
        runFor(emu::microseconds(7001));
        if (const auto box = session.calibrator().prompt()) {
            runFor(emu::milliseconds(133));
            const int x = lcd.x + (box->left + 2) * scale, y = lcd.y + (box->top + 2) * scale;
            window.handle(mouse(SDL_MOUSEBUTTONDOWN, x, y));
            runFor(emu::milliseconds(91));
            window.handle(mouse(SDL_MOUSEBUTTONUP, x, y));
            runFor(emu::milliseconds(400));
        }
    }
    runFor(emu::milliseconds(1503));
    window.handle(key(SDL_KEYDOWN, SDLK_LEFT));
    runFor(emu::milliseconds(87));
    window.handle(key(SDL_KEYUP, SDLK_LEFT));
    runFor(emu::milliseconds(2971));
    window.handle(key(SDL_KEYDOWN, SDLK_3));
    runFor(emu::milliseconds(120));
    window.handle(key(SDL_KEYUP, SDLK_3));
    window.handle(mouse(SDL_MOUSEBUTTONDOWN, lcd.x + 100 * scale, lcd.y + 60 * scale));
    runFor(emu::milliseconds(205));
    window.handle(mouse(SDL_MOUSEBUTTONUP, lcd.x + 100 * scale, lcd.y + 60 * scale));
    runFor(emu::milliseconds(1777));
    window.handle(key(SDL_KEYDOWN, SDLK_s));
    window.handle(key(SDL_KEYUP, SDLK_s));
    runFor(emu::milliseconds(1234));
}

TEST(RecordScript, TheHeadlessReplayShowsTheSameFramesAtTheSameTimes) {
    const tests::ScratchDir scratch;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir());  // the window's own screenshot lands here
    Options o;
    o.recordScript = "walk.txt";
    Frames seen, replayed;
    {
        emu::Session session(sessionOptions(o, true));
        listen(session, seen);
        Window window(session, o);
        person(session, window);
        EXPECT_TRUE(window.finishRecording());
    }
    std::ifstream in("walk.txt");
    std::stringstream script;
    script << in.rdbuf();
    EXPECT_NE(script.str().find("auto-calibrate off\n"), std::string::npos) << script.str();
    EXPECT_NE(script.str().find("expect screen walk-001.png\n"), std::string::npos) << script.str();

    Options replay;
    replay.headless = true;
    replay.script = "walk.txt";
    emu::Session session(sessionOptions(replay, false));
    listen(session, replayed);
    emu::ScenarioRunner runner(session, emu::loadScenario(replay.script));
    EXPECT_EQ(runner.advance(emu::seconds(60)), emu::ScenarioRunner::Status::Finished) << runner.message();
    std::filesystem::current_path(before);
    ASSERT_GT(seen.size(), 100u);
    EXPECT_EQ(replayed, seen);
}

// A touch dragged in the window is written at its press point, held until
// its release.
TEST(RecordScript, ADraggedTouchKeepsItsPressPointUntilItsRelease) {
    const tests::ScratchDir scratch;
    Options o;
    o.recordScript = scratch.path("drag.txt");
    emu::Session session(sessionOptions(o, true));
    Window window(session, o);
    const Rect lcd = window.layout().lcd();
    const int scale = window.layout().scale();
    session.runUntil(emu::seconds(1));
    const emu::VirtualTime pressed = session.now();
    window.handle(mouse(SDL_MOUSEBUTTONDOWN, lcd.x + 100 * scale, lcd.y + 60 * scale));
    session.runUntil(emu::milliseconds(1100));
    SDL_Event drag = event(SDL_MOUSEMOTION);
    drag.motion.state = SDL_BUTTON_LMASK;
    drag.motion.x = lcd.x + 140 * scale;
    drag.motion.y = lcd.y + 60 * scale;
    window.handle(drag);
    session.runUntil(emu::milliseconds(1300));
    const emu::VirtualTime released = session.now();
    window.handle(mouse(SDL_MOUSEBUTTONUP, lcd.x + 140 * scale, lcd.y + 60 * scale));
    EXPECT_TRUE(window.finishRecording());
    std::ifstream in(o.recordScript);
    std::stringstream script;
    script << in.rdbuf();
    EXPECT_NE(script.str().find("at " + emu::secondsText(pressed) + " touch 100 60 for " +
                                emu::secondsText(released - pressed) + "\n"),
              std::string::npos)
        << script.str();
}

// What the language cannot hold is written as near as it goes and said:
// an input pressed while another is held ends the earlier one, a drag keeps
// the press point, an S during a hold is a comment.
TEST(RecordScript, OverlapsAndDragsAreWrittenOneAtATimeAndSaid) {
    const tests::ScratchDir scratch;
    using Input = ScriptRecorder::Input;
    const Input touch{Input::Kind::Touch, 10, 20}, key{Input::Kind::Key, 0xb}, right{Input::Kind::Button, 1};
    ScriptRecorder r(scratch.path("r.txt"), true, "--bounce");
    r.press(emu::milliseconds(1500), touch);
    r.drag();
    r.press(emu::milliseconds(1600), key);  // the touch is still held
    r.release(emu::milliseconds(1650), touch);
    r.screen(emu::milliseconds(1700), emu::LcdFrame{});
    r.release(emu::milliseconds(1800), key);
    r.press(emu::milliseconds(2000), right);
    r.release(emu::milliseconds(2000), right);
    std::string error, notes;
    ASSERT_TRUE(r.finish(emu::seconds(3), error, notes)) << error;
    std::ifstream in(scratch.path("r.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "# What a person did in album-sim's window, recorded with --record-script.\n"
              "# Replay (from the folder it was recorded in):\n"
              "#   album-sim --headless --script " +
                  scratch.path("r.txt") +
                  " --bounce\n"
                  "auto-calibrate on\n"
                  "at 1.5 touch 10 20 for 0.1\n"
                  "key B for 0.2\n"
                  "# at 1.7 s, during the input above: expect screen " +
                  scratch.path("r-001.png") +
                  "\n"
                  "wait 0.2\n"
                  "button right for 0\n"
                  "wait 1\n");
    EXPECT_EQ(notes,
              "1 input(s) began while another was held: the script ends the earlier one there, so the replay may "
              "differ from then on. 1 screenshot(s) while an input was held: the script cannot check the screen "
              "there and has them as comments. 1 touch(es) dragged across the screen: the script keeps each at its "
              "press point.");
}

}  // namespace
}  // namespace sim
