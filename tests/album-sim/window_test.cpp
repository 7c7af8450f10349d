// The window under SDL's offscreen video driver: what it shows is the board
// picture, and mouse and keys reach the board's devices.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "font.h"
#include "harness/image_files.h"
#include "support/scratch_dir.h"
#include "window.h"

namespace sim {
namespace {

// Packs three RGB bytes into an opaque 0xffRRGGBB value, the form the expected colours are written
// in. Rows are taken as width * 3 bytes with no padding, and x and y must lie inside the picture.
std::uint32_t rgbAt(const std::vector<std::uint8_t>& rgb, int width, int x, int y) {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return 0xff000000u | p[0] << 16 | p[1] << 8 | p[2];
}

// The window is built on the session, so session must stay declared first: members are constructed
// in declaration order and destroyed in reverse, which keeps the session alive for as long as the
// window.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() : window(session, options()) {}
    static Options options() {
        Options o;
        o.scale = 2;
        return o;
    }
    // Aims at the middle of the rectangle. A 1×1 rectangle gives its own corner, as 1 / 2 is 0,
    // and an empty one gives (0, 0).
    SDL_Event mouseButton(Uint32 type, Rect r) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = r.x + r.w / 2;
        e.button.y = r.y + r.h / 2;
        return e;
    }
    SDL_Event key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    }

    emu::Session session;
    Window window;
};

TEST_F(WindowTest, ShowsTheLcdScaledTheDigitAndTheKeypad) {
    emu::LcdFrame f;
    for (int x = 0; x < emu::LcdFrame::kWidth; ++x) f.codes[100 * emu::LcdFrame::kWidth + x] = 15;  // a black row
    f.codes[0] = 10;
    session.publishFrame(f);
    session.board().keypad().set(5, true);
    window.present();
    std::vector<std::uint8_t> shown = window.readBack();
    const Canvas& c = window.canvas();
    // Compares what SDL really shows with the canvas, so the pixel checks below hold for both.
    ASSERT_EQ(shown, c.rgb());
    const tests::ScratchDir scratch;
    const std::string png = scratch.path("window.png");
    emu::writePngRgb(png, c.width(), c.height(), shown.data());
    EXPECT_TRUE(std::filesystem::file_size(png) > 1000);

    const Rect lcd = window.layout().lcd();
    EXPECT_EQ(lcd.w, 640);
    EXPECT_EQ(lcd.h, 480);
    const int w = c.width();
    // Gray falls evenly from white at 0 to black at 15: code 10 gives (15 - 10) * 17 = 85 = 0x55.
    // LCD pixel 0 covers drawn columns 0 and 1, so column 2 already belongs to its neighbour of
    // code 0.
    EXPECT_EQ(rgbAt(shown, w, lcd.x + 1, lcd.y + 1), 0xff555555u);  // code 10
    EXPECT_EQ(rgbAt(shown, w, lcd.x + 2, lcd.y), 0xffffffffu);      // code 0 is white
    EXPECT_EQ(rgbAt(shown, w, lcd.x + 300, lcd.y + 201), 0xff000000u);
    EXPECT_EQ(rgbAt(shown, w, lcd.x + 300, lcd.y + 202), 0xffffffffu);
    // A held key is drawn darker than a free one.
    Rect k5 = window.layout().key(5), k6 = window.layout().key(6);
    EXPECT_NE(rgbAt(shown, w, k5.x + 4, k5.y + 4), rgbAt(shown, w, k6.x + 4, k6.y + 4));
}

TEST_F(WindowTest, MouseTouchesDragsAndPressesKeysAndButtons) {
    const Rect lcd = window.layout().lcd();
    window.handle(mouseButton(SDL_MOUSEBUTTONDOWN, {lcd.x + 320, lcd.y + 240, 1, 1}));
    ASSERT_TRUE(session.touched());
    EXPECT_DOUBLE_EQ(session.board().touchPanel().x(), 160.5);  // the middle of the pixel, as a script's touch
    EXPECT_DOUBLE_EQ(session.board().touchPanel().y(), 120.5);
    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion.state = SDL_BUTTON_LMASK;
    drag.motion.x = lcd.x + lcd.w + 50;  // off the LCD: clamped to its edge pixel
    drag.motion.y = lcd.y + 10;
    window.handle(drag);
    EXPECT_DOUBLE_EQ(session.board().touchPanel().x(), 319.5);
    window.handle(mouseButton(SDL_MOUSEBUTTONUP, {}));
    EXPECT_FALSE(session.touched());

    window.handle(mouseButton(SDL_MOUSEBUTTONDOWN, window.layout().key(0xd)));
    EXPECT_TRUE(session.board().keypad().held(0xd));
    window.handle(mouseButton(SDL_MOUSEBUTTONUP, window.layout().key(0xd)));
    EXPECT_FALSE(session.board().keypad().anyHeld());

    window.handle(mouseButton(SDL_MOUSEBUTTONDOWN, window.layout().button(true)));
    EXPECT_TRUE(session.board().buttons().held(emu::Button::Right));
    window.handle(mouseButton(SDL_MOUSEBUTTONUP, window.layout().button(true)));
    EXPECT_FALSE(session.board().buttons().held(emu::Button::Right));
}

TEST_F(WindowTest, KeyboardDrivesTheKeypadButtonsAndQuit) {
    window.handle(key(SDL_KEYDOWN, SDLK_a));
    EXPECT_TRUE(session.board().keypad().held(10));
    window.handle(key(SDL_KEYUP, SDLK_a));
    window.handle(key(SDL_KEYDOWN, SDLK_7));
    EXPECT_TRUE(session.board().keypad().held(7));
    // Checked while 7 is down, so it shows that the release of A freed its own key.
    EXPECT_FALSE(session.board().keypad().held(10));
    window.handle(key(SDL_KEYUP, SDLK_7));
    window.handle(key(SDL_KEYDOWN, SDLK_LEFT));
    EXPECT_TRUE(session.board().buttons().held(emu::Button::Left));
    window.handle(key(SDL_KEYUP, SDLK_LEFT));
    EXPECT_FALSE(session.board().buttons().held(emu::Button::Left));
    EXPECT_FALSE(window.quitRequested());
    window.handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
    // Escape only raises a flag that can be asked for; handle itself returns as usual.
    EXPECT_TRUE(window.quitRequested());
}

// A scale whose window would not fit the display is brought down to the
// largest that does, and the status line says so.
TEST(WindowScale, TooLargeAScaleIsFittedToTheDisplay) {
    emu::Session session;
    Options o;
    o.scale = 8;
    Window window(session, o);
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    const int scale = window.layout().scale();
    EXPECT_LT(scale, 8);
    EXPECT_LE(window.layout().width(), usable.w);
    EXPECT_LE(window.layout().height(), usable.h);
    EXPECT_TRUE(BoardLayout(scale + 1).width() > usable.w || BoardLayout(scale + 1).height() > usable.h);
    EXPECT_EQ(window.statusText().rfind("SCALE " + std::to_string(scale) + " TO FIT THE DISPLAY", 0), 0u);
}

TEST(WindowRun, ForEndsTheRunAtItsVirtualTime) {
    emu::SessionOptions counter;
    counter.elf = ALBUM_DIGIT_COUNTER_ELF;
    counter.album = "";
    emu::Session session(counter);
    Options o;
    o.seconds = 0.2;
    // Four times real speed, so 0.2 s of virtual time needs about 0.05 s of wall time.
    o.speed = 4;
    Window window(session, o);
    EXPECT_EQ(window.run(nullptr, 10), 0);  // 10 s of wall time: a bound, should --for be ignored
    EXPECT_GE(session.now(), emu::milliseconds(200));
    // The run may pass its end by less than a microsecond of virtual time, so the last step has to
    // be cut to the limit instead of running a full pass.
    EXPECT_LT(session.now(), emu::milliseconds(200) + emu::microseconds(1));
}

// In the window a person calibrates: the status line says where the box
// is, and a click on it touches the panel there.
TEST(WindowCalibration, TheStatusLineAsksForEachBoxAndClicksAnswerIt) {
    emu::SessionOptions so;
    // With automatic calibration off, the boxes are left for the clicks below to answer.
    so.autoCalibrate = false;
    emu::Session session(so);
    Options o;
    o.scale = 2;
    Window window(session, o);
    const Rect lcd = window.layout().lcd();
    // Takes LCD coordinates and clicks the lower right of the four window pixels that show that
    // LCD pixel at scale 2. For x = 2 that is column 5 of the LCD, which reads as (5 + 0.5) / 2 =
    // 2.75.
    auto click = [&](int x, int y, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = lcd.x + 2 * x + 1;
        e.button.y = lcd.y + 2 * y + 1;
        window.handle(e);
    };
    const struct {
        int x, y;
        const char* where;
    } boxes[] = {{2, 2, "TOP LEFT"}, {317, 237, "BOTTOM RIGHT"}, {160, 120, "CENTRE"}};
    // The order matters: each box is awaited and answered in turn, and the status line must name
    // that one.
    for (const auto& box : boxes) {
        // Runs in steps of 10 ms until a box is asked for. The 20 s are counted from the session's
        // start, not per box, so a calibration that never prompts ends in a failed check and not
        // in an endless loop.
        while (!session.calibrator().prompt() && session.now() < emu::seconds(20))
            session.runUntil(session.now() + emu::milliseconds(10));
        EXPECT_EQ(window.statusText().rfind(std::string("CALIBRATION: CLICK THE BOX AT THE ") + box.where, 0), 0u)
            << window.statusText();
        click(box.x, box.y, true);
        // Virtual time moves only through runUntil, so without this the press and release would
        // fall at the same instant and the firmware would have no time to sample the touch.
        session.runUntil(session.now() + emu::milliseconds(100));
        click(box.x, box.y, false);
        // Gives the firmware time to see the release before the loop looks for the next prompt.
        session.runUntil(session.now() + emu::milliseconds(300));
    }
    while (session.calibrator().calibrating() && session.now() < emu::seconds(20))
        session.runUntil(session.now() + emu::milliseconds(10));
    EXPECT_EQ(session.calibrator().calibrations(), 1);
    // This counter covers the touches the calibrator makes itself, so 0 proves that the clicks
    // alone completed the calibration.
    EXPECT_EQ(session.calibrator().touches(), 0) << "the person touched, not the finger";
    // Once calibrated, the status line goes back to its usual form, which starts with the time.
    EXPECT_EQ(window.statusText().rfind("T ", 0), 0u) << window.statusText();
}

// Every character of `text` has a glyph of its own in the window's font.
void expectDrawable(const std::string& text) {
    for (char32_t c : codePoints(text))
        EXPECT_TRUE(hasGlyph(c)) << "U+" << std::hex << static_cast<std::uint32_t>(c) << " in " << text;
}

// The status line says what to do next through a whole walk: a click that
// misses the centre box, the main menu, the slideshow before and after a
// push button, the pause menu, and a screenshot's path; the window's font
// draws all of it and the help.
TEST(WindowStatus, TheStatusLineSaysWhatToDoNext) {
    const tests::ScratchDir scratch;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir());  // where the screenshot goes
    emu::SessionOptions so;
    so.autoCalibrate = false;
    emu::Session session(so);
    Options o;
    Window window(session, o);
    const Rect lcd = window.layout().lcd();
    auto runUntil = [&](const std::function<bool()>& done) {
        while (!done() && session.now() < emu::seconds(60)) session.runUntil(session.now() + emu::milliseconds(10));
        expectDrawable(window.statusText());
        return window.statusText();
    };
    auto starts = [&](const std::string& status, const std::string& prefix) {
        EXPECT_EQ(status.rfind(prefix, 0), 0u) << status;
    };
    // After the screenshot, its note stays in front for a few wall seconds.
    auto shows = [&](const std::string& hint) { return window.statusText().find(hint) != std::string::npos; };
    auto press = [&](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        window.handle(e);
        session.runUntil(session.now() + emu::milliseconds(100));
        e.type = SDL_KEYUP;
        window.handle(e);
    };
    // The calibration: the boxes at the corners, then a click 30 pixels
    // off the centre box.
    for (int box = 0; box < 3; ++box) {
        runUntil([&] { return session.calibrator().prompt().has_value(); });
        const emu::CalibrationBox b = *session.calibrator().prompt();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = lcd.x + 2 * (b.left + 2 + (box == 2 ? 30 : 0));
        e.button.y = lcd.y + 2 * (b.top + 2);
        window.handle(e);
        session.runUntil(session.now() + emu::milliseconds(100));
        e.type = SDL_MOUSEBUTTONUP;
        window.handle(e);
        runUntil([&] { return !session.calibrator().prompt(); });
    }
    starts(runUntil([&] { return session.calibrator().prompt().has_value(); }),
           "THE CLICK MISSED THE CENTRE BOX: CALIBRATING AGAIN · CALIBRATION: CLICK THE BOX AT THE TOP LEFT");
    session.calibrator().setEnabled(true);  // the rest of it by the host finger

    const std::string menu = "TOUCH A PHOTO TO SET IT · UP/DOWN TO PAGE · A PUSH BUTTON STARTS THE SLIDESHOW";
    starts(runUntil([&] { return window.statusText().rfind(menu, 0) == 0; }), menu);
    press(SDLK_s);
    starts(window.statusText(), "SCREENSHOT " + (scratch.dir() / "album-sim-001.png").string() + " · " + menu);
    EXPECT_TRUE(std::filesystem::exists("album-sim-001.png"));

    press(SDLK_LEFT);
    runUntil([&] { return shows("A PUSH BUTTON OPENS THE PAUSE MENU"); });
    EXPECT_TRUE(shows("A PUSH BUTTON OPENS THE PAUSE MENU")) << window.statusText();
    press(SDLK_RIGHT);
    EXPECT_TRUE(shows("THE PAUSE MENU OPENS WHEN THIS PHOTO'S TIME IS OVER")) << window.statusText();
    runUntil([&] { return shows("TOUCH THE SLIDER"); });
    EXPECT_TRUE(shows("TOUCH THE SLIDER, THE ORDER OR SALIR · A PUSH BUTTON RESUMES")) << window.statusText();
    for (bool canQuit : {true, false})
        for (const std::string& line : helpLines(canQuit)) expectDrawable(line);
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace sim
