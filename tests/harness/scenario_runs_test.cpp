// Scenario runs of the firmware and what they record: screenshots equal to
// the frame the LCD showed, the console text, the digit, PNG and GIF files
// that ordinary readers open.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>

#include "digit_counter.h"
#include "harness/album/auto_calibrator.h"
#include "harness/album/main_menu.h"
#include "harness/input_schedule.h"
#include "harness/recorders.h"
#include "harness/scenario_runner.h"
#include "support/framebuffer.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

// A picture with something on every row: a gradient and a black box.
LcdFrame testFrame(int shift) {
    LcdFrame f;
    for (int y = 0; y < LcdFrame::kHeight; ++y)
        for (int x = 0; x < LcdFrame::kWidth; ++x)
            f.codes[y * LcdFrame::kWidth + x] = static_cast<std::uint8_t>((x / 20 + y / 60 + shift) & 0xf);
    return f;
}

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> gray;
};

Png readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_GRAY;
    out.gray.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.gray.data(), 0, nullptr)) return {};
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

std::vector<std::uint8_t> grays(const LcdFrame& f) {
    std::vector<std::uint8_t> g;
    for (std::uint8_t c : f.codes) g.push_back(grayLevel(c));
    return g;
}

// When the digit first showed `digit`.
VirtualTime digitShownAt(Session& s, int digit) {
    for (const auto& change : s.board().segs().history())
        if (change.latch == SevenSegment::patternOf(digit)) return change.time;
    return UINT64_MAX;
}

// The runs use the counter program, which leaves the LCD and the console
// to the test's own frames and text.
class Runs : public ::testing::Test {
protected:
    Runs() : session(digitCounterSession()) {}
    std::string path(const std::string& name) { return scratch.path(name); }
    // Delivers `f` as the LCD's next frame at virtual time `at`.
    void frameAt(VirtualTime at, LcdFrame f) {
        host.at(at, [this, f] { session.publishFrame(f); });
    }
    void consoleAt(VirtualTime at, std::string text) {
        host.at(at, [this, text] { session.appendConsole(text); });
    }
    ScenarioRunner::Status run(const std::string& text, VirtualTime limit = seconds(5)) {
        runner.emplace(session, parseScenario(text, "s.txt"));
        return runner->advance(limit);
    }

    Session session;
    tests::ScratchDir scratch;
    InputSchedule host{session.board()};
    std::optional<ScenarioRunner> runner;
};

// The counter steps every 100 ms; an expectation is looked at every
// millisecond.
TEST_F(Runs, ExpectationsOnTheDigitWaitWithinTheirTimeAndFailWithTheLine) {
    EXPECT_EQ(run("expect digit 2 within 1\nexpect digit 3 within 300ms\nquit\nwait 9"), ScenarioRunner::Status::Quit);
    EXPECT_GE(session.now(), digitShownAt(session, 3));
    EXPECT_LT(session.now(), digitShownAt(session, 3) + milliseconds(1));
    EXPECT_EQ(run("wait 10ms\nexpect digit 9"), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message(), "s.txt:2: expected the digit to show 9; it shows '3'");
}

TEST_F(Runs, InputsHappenAtTheirVirtualTimesAndAreReleased) {
    std::vector<std::pair<VirtualTime, bool>> pins;
    session.board().gpio().addInputListener([&](Port port, int pin, bool level) {
        if (port == Port::G && (pin == 2 || pin == 6)) pins.emplace_back(session.now(), level);
    });
    EXPECT_EQ(run("at 0.1 button left for 50ms\nwait 0.01\nkey F for 20ms\ntouch 10 20 for 5ms"),
              ScenarioRunner::Status::Finished);
    // Each at the first instruction boundary at or after its time.
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_NEAR(toMilliseconds(pins[0].first), 100, 0.001);
    EXPECT_FALSE(pins[0].second);
    EXPECT_NEAR(toMilliseconds(pins[1].first), 150, 0.001);
    EXPECT_TRUE(pins[1].second);
    EXPECT_NEAR(toMilliseconds(session.now()), 185, 0.01);
    EXPECT_FALSE(session.board().keypad().anyHeld());
    EXPECT_FALSE(session.touched());
    EXPECT_EQ(run("at 0.1 quit"), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message().rfind("s.txt:1: 'at 0.1 s' is already past: the script reached this line at 0.185", 0),
              0u)
        << runner->message();
}

// The script's clock counts from reset and adds up what the script asked
// for, whatever instruction boundary the board stopped at.
TEST_F(Runs, WaitsAndAtTimesAreExactOnTheScriptsClock) {
    for (const char* script : {"at 0 quit", "wait 1\nat 1 quit", "wait 0.25\nwait 250ms\nat 0.5 wait 0.5\nat 1 quit"}) {
        Session fresh(digitCounterSession());
        ScenarioRunner r(fresh, parseScenario(script, "s.txt"));
        EXPECT_EQ(r.advance(seconds(5)), ScenarioRunner::Status::Quit) << script << ": " << r.message();
    }
}

// What a key, a touch and a button name: the keypad code (4 × row +
// column, hex digit), the middle of the LCD pixel, the push button.
TEST_F(Runs, HeldInputsAreTheOnesNamed) {
    runner.emplace(session, parseScenario("key b for 1s\ntouch 0 239 for 1s\nBUTTON Right for 1s", "s.txt"));
    runner->advance(milliseconds(500));
    EXPECT_TRUE(session.board().keypad().held(11));
    runner->advance(milliseconds(1500));
    EXPECT_FALSE(session.board().keypad().held(11));
    ASSERT_TRUE(session.touched());
    EXPECT_EQ(session.board().touchPanel().x(), 0.5);
    EXPECT_EQ(session.board().touchPanel().y(), 239.5);
    runner->advance(milliseconds(2500));
    EXPECT_TRUE(session.board().buttons().held(Button::Right));
    EXPECT_FALSE(session.board().buttons().held(Button::Left));
    EXPECT_EQ(runner->advance(milliseconds(3500)), ScenarioRunner::Status::Finished);
}

TEST_F(Runs, ScreenshotIsTheFrameTheLcdShows) {
    const LcdFrame shown = testFrame(3);
    frameAt(milliseconds(20), testFrame(1));
    frameAt(milliseconds(40), shown);
    frameAt(milliseconds(60), testFrame(5));
    const std::string shot = path("shot.png");
    EXPECT_EQ(run("at 50ms screenshot " + shot), ScenarioRunner::Status::Finished);
    Png png = readPng(shot);
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 240);
    EXPECT_EQ(png.gray, grays(shown));
}

// The album itself: a screenshot taken while a photo is held is the
// framebuffer the firmware drew, as the LCD controller scanned it.
TEST(AlbumRun, ScreenshotOfAHeldPhotoIsTheFramebuffer) {
    Session session;  // its finger answers the touchscreen's calibration
    Firmware& fw = session.firmware();
    InputSchedule in(session.board());
    ASSERT_EQ(leaveMainMenu(fw, in).reason, RunResult::Reason::Breakpoint);
    ASSERT_EQ(fw.runUntil("photoSlider", seconds(30)).reason, RunResult::Reason::Breakpoint);
    ASSERT_EQ(fw.runUntil("sw_delay_s", seconds(30)).reason, RunResult::Reason::Breakpoint);
    const LcdFrame drawn = tests::framebuffer(fw);
    const tests::ScratchDir scratch;
    const std::string shot = scratch.path("shot.png");
    const double at = toMilliseconds(session.now()) + 100;  // a few refreshes later
    ScenarioRunner runner(session, parseScenario("at " + std::to_string(at) + "ms screenshot " + shot, "s.txt"));
    EXPECT_EQ(runner.advance(session.now() + seconds(1)), ScenarioRunner::Status::Finished);
    Png png = readPng(shot);
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.gray, grays(drawn));
    EXPECT_NE(drawn.codes, LcdFrame{}.codes);  // a photo, not a blank screen
}

TEST_F(Runs, AFaultOfTheStrictBoardFailsTheRunAtItsLine) {
    // A register read nothing answers, at 150 ms, while the second line waits.
    host.at(milliseconds(150), [this] { session.board().bus().read(InterruptController::kBase + 0x28, 4); });
    EXPECT_EQ(run("wait 100ms\nwait 1\nwait 1"), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message().rfind("s.txt:2: the strict board: [guest error] interrupt controller: read at unknown "
                                      "offset 0x00000028",
                                      0),
              0u)
        << runner->message();
    EXPECT_NE(runner->message().find("150.000 ms)"), std::string::npos) << runner->message();
}

// The LCD's picture in a PNG written by writeLcdPng.
LcdController::Image codesOf(const Png& png) {
    LcdController::Image codes{};
    for (std::size_t i = 0; i < codes.size() && i < png.gray.size(); ++i)
        codes[i] = static_cast<std::uint8_t>((255 - png.gray[i]) / 17);
    return codes;
}

// Headless from reset: the session's finger answers the calibration by what
// the screen shows, a screenshot is kept of each calibration screen, and the
// slideshow follows (past the main menu, left with a push button).
TEST(AlbumRun, FromResetThroughTheCalibrationToTheSlideshow) {
    const tests::ScratchDir scratch;
    Session session;
    std::vector<CalibrationBox> prompts;
    session.calibrator().setPromptListener([&](const CalibrationBox& box, const LcdController::Image& image) {
        LcdFrame f;
        f.codes = image;
        writeLcdPng(scratch.path("prompt-" + std::to_string(prompts.size()) + ".png"), f);
        prompts.push_back(box);
    });
    // "Calibrando...": the dialog's first screen, text without a box, once
    // it holds still.
    LcdFrame before;
    while (session.now() < seconds(10)) {
        session.runUntil(session.now() + milliseconds(50));
        const LcdFrame& f = session.frame();
        if (f != LcdFrame{} && f == before && isCalibrationDialog(f.codes) && !findCalibrationBox(f.codes)) break;
        before = f;
    }
    const std::string calibrando = scratch.path("calibrando.png");
    writeLcdPng(calibrando, session.frame());
    ScenarioRunner runner(session, parseScenario("calibrate", "s.txt"));
    ASSERT_EQ(runner.advance(seconds(40)), ScenarioRunner::Status::Finished) << runner.message();

    const LcdController::Image first = codesOf(readPng(calibrando));
    EXPECT_TRUE(isCalibrationDialog(first));
    EXPECT_FALSE(findCalibrationBox(first));
    EXPECT_NE(first, LcdController::Image{}) << "\"Calibrando...\" on screen";
    const std::vector<CalibrationBox> boxes = {{0, 0}, {314, 234}, {158, 118}};
    EXPECT_EQ(prompts, boxes);
    for (std::size_t i = 0; i < prompts.size(); ++i)
        EXPECT_EQ(findCalibrationBox(codesOf(readPng(scratch.path("prompt-" + std::to_string(i) + ".png")))), boxes[i]);
    EXPECT_EQ(session.calibrator().touches(), 3);
    EXPECT_EQ(session.calibrator().calibrations(), 1);
    InputSchedule in(session.board());
    ASSERT_EQ(leaveMainMenu(session.firmware(), in).reason, RunResult::Reason::Breakpoint);
    EXPECT_EQ(session.firmware().runUntil("photoSlider", seconds(10)).reason, RunResult::Reason::Breakpoint);
}

// With the finger off, nothing answers the calibration until the scenario
// says `calibrate`; the command waits for the calibration's end, or fails
// when it is still under way at its time limit.
TEST(AlbumRun, CalibrateCommandAnswersTheCalibrationWhenTheFingerIsOff) {
    SessionOptions o;
    o.autoCalibrate = false;
    Session session(o);
    while (!session.calibrator().calibrating() && session.now() < seconds(10))
        session.runUntil(session.now() + milliseconds(10));
    ScenarioRunner late(session, parseScenario("calibrate within 1", "s.txt"));
    EXPECT_EQ(late.advance(seconds(30)), ScenarioRunner::Status::Failed);
    EXPECT_EQ(late.message(), "s.txt:1: the touchscreen's calibration was still under way");
    EXPECT_EQ(session.calibrator().touches(), 0);
    EXPECT_FALSE(session.calibrator().enabled());

    ScenarioRunner runner(session, parseScenario("calibrate\ncalibrate", "s.txt"));
    EXPECT_EQ(runner.advance(seconds(30)), ScenarioRunner::Status::Finished) << runner.message();
    EXPECT_EQ(session.calibrator().touches(), 3);
    EXPECT_FALSE(session.calibrator().enabled()) << "back to what the session had it do";
    EXPECT_FALSE(session.calibrator().calibrating());
}

// `auto-calibrate` switches the finger for the rest of the run.
TEST(AlbumRun, AutoCalibrateSwitchesTheFingerFromThenOn) {
    SessionOptions o;
    o.autoCalibrate = false;
    Session session(o);
    ScenarioRunner runner(session, parseScenario("auto-calibrate on\nwait 12\nauto-calibrate off", "s.txt"));
    EXPECT_EQ(runner.advance(seconds(30)), ScenarioRunner::Status::Finished) << runner.message();
    EXPECT_EQ(session.calibrator().touches(), 3);
    EXPECT_EQ(session.calibrator().calibrations(), 1);
    EXPECT_FALSE(session.calibrator().enabled());
}

TEST_F(Runs, ConsoleExpectationSeesTextAsItArrives) {
    consoleAt(milliseconds(30), "\n\n*** ERROR FATAL: ejecutando ");
    consoleAt(milliseconds(31), "isr_undef_dummy");
    EXPECT_EQ(run("expect console \"FATAL: ejecutando isr_undef\" within 1\nquit"), ScenarioRunner::Status::Quit);
    EXPECT_GE(session.now(), milliseconds(31));
    EXPECT_LT(session.now(), milliseconds(32));  // looked at every millisecond
    EXPECT_EQ(run("expect console \"isr_swi\""), ScenarioRunner::Status::Failed);
    EXPECT_NE(runner->message().find("expected the console to contain \"isr_swi\""), std::string::npos);
}

TEST_F(Runs, RecordersWriteNewFramesAGifAndTheConsole) {
    FrameRecorder every(session, path("every"), 0);
    FrameRecorder rated(session, path("rated"), 10);  // one every 100 ms
    GifRecorder gif(session, path("a.gif"));
    ConsoleRecorder console(session, path("console.txt"));
    frameAt(milliseconds(100), testFrame(1));
    frameAt(milliseconds(110), testFrame(1));  // the same: no new picture
    frameAt(milliseconds(120), testFrame(2));  // within 40 ms of the last change: replaces it in the GIF
    frameAt(milliseconds(300), testFrame(3));
    frameAt(milliseconds(310), testFrame(3));
    consoleAt(milliseconds(200), "hola\n");
    ASSERT_TRUE(session.runUntil(milliseconds(500)));
    gif.finish(session.now());

    EXPECT_EQ(every.written(), 4);  // white, 1, 2, 3
    EXPECT_EQ(readPng(path("every/frame-000004.png")).gray, grays(testFrame(3)));
    EXPECT_EQ(rated.written(), 5);  // at 0, 100, 200, 300 and 400 ms
    EXPECT_EQ(readPng(path("rated/frame-000003.png")).gray, grays(testFrame(2)));
    EXPECT_EQ(readPng(path("rated/frame-000005.png")).gray, grays(testFrame(3)));

    int error = 0;
    GifFileType* g = DGifOpenFileName(path("a.gif").c_str(), &error);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(DGifSlurp(g), GIF_OK);
    EXPECT_EQ(g->SWidth, 320);
    ASSERT_EQ(g->ImageCount, 3);  // white, 2, 3
    const int delays[] = {10, 20, 20};
    for (int i = 0; i < 3; ++i) {
        GraphicsControlBlock gcb;
        ASSERT_EQ(DGifSavedExtensionToGCB(g, i, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, delays[i]) << i;
    }
    const LcdFrame two = testFrame(2);
    EXPECT_TRUE(std::equal(two.codes.begin(), two.codes.end(), g->SavedImages[1].RasterBits));
    DGifCloseFile(g, &error);

    std::ifstream text(path("console.txt"));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "hola");
}

}  // namespace
}  // namespace emu
