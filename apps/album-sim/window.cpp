/*
 * Opens an SDL window on the simulated board, turns mouse and keyboard events into board inputs
 * and advances the session in paced passes. run() repeats one cycle: handle queued events, serve
 * the debugger, advance the board, sample the status figures, draw what changed, wait. Mouse and
 * keyboard meet in touch(), setKey() and setButton(), which tell the recorder, if there is one,
 * before they change the session. The pacer's anchor ties wall seconds to virtual time, so
 * pausing, resuming and a debugger's stop set it anew. Other code ends the run by setting quit_,
 * which the loop checks at the top of its cycle.
 */
#include "window.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <tuple>

#include "harness/image_files.h"
#include "report.h"
#include "status_line.h"

namespace sim {

namespace {

constexpr double kStatusPeriod = 0.25;  // s between status line updates
constexpr double kMinSpeed = 1.0 / 64, kMaxSpeed = 1024;
constexpr double kNoteSeconds = 4;  // wall s a note (the screenshot's path) stays on the status line

// A steady clock, so a change of the system's date cannot make the pacing jump. Its zero is
// arbitrary: only differences between two readings mean anything.
double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A window needs a display, unless SDL was told to use a driver of its own
// (offscreen or dummy, for tests).
bool displayAvailable() {
    // Only the presence of a variable counts, not its value, and no connection is tried: SDL_Init
    // can still fail after this returned true.
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Whether the video driver waits for events for real (SDL_WaitEventTimeout
// sleeps until one comes); the others poll for them every millisecond
// while waiting, so the window sleeps and looks at its events after.
bool driverWaitsForEvents() {
    // Null until SDL's video is initialised, so this has to run after SDL_Init. A driver not in
    // the list counts as polling, which costs some input delay but no events.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    for (const char* waits : {"x11", "wayland", "windows", "cocoa"})
        if (std::strcmp(driver, waits) == 0) return true;
    return false;
}

// Maps 0-9 and a-f, or the number pad's digits, to 0..15 (c gives 12) and anything else to -1. The
// result indexes keyboardKeys_, so it must stay below 16. The number pad's 0 has its own test
// because SDL numbers it after 9, not before 1.
int keypadCode(SDL_Keycode k) {
    if (k >= SDLK_0 && k <= SDLK_9) return k - SDLK_0;
    if (k >= SDLK_a && k <= SDLK_f) return 10 + (k - SDLK_a);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 1 + (k - SDLK_KP_1);
    if (k == SDLK_KP_0) return 0;
    return -1;
}

}  // namespace

Window::Window(emu::Session& session, const Options& options)
    : session_(session), faults_(session), hints_(session), layout_(options.scale), pacer_(options.speed) {
    // Seconds to picoseconds: 2.5 becomes 2,500,000,000,000. Without the option end_ stays empty
    // and virtual time has no limit.
    if (options.seconds) end_ = static_cast<emu::VirtualTime>(*options.seconds * 1e12);
    checkDisplay();
    // The window surface straight, not through a GL texture (which a host
    // without a GPU renders with threads of a software rasteriser).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw DisplayError(std::string("cannot open a window (") + SDL_GetError() +
                           "); use --headless to run without a window");
    // Set before the window exists, so that close() shuts SDL down even when creating the window
    // fails.
    sdlStarted_ = true;
    // Needs SDL's video running to ask for the display's size, and must come before the window and
    // canvas, which take their sizes from layout_.
    fitToDisplay(options.scale);
    // No flags, so the person cannot resize the window. SDL invalidates a window's surface on a
    // resize, and surface_ and perhaps the canvas's pixels point at it for the window's whole
    // life.
    window_ = SDL_CreateWindow("album-sim: S3CEV40", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, layout_.width(),
                               layout_.height(), 0);
    // The picture is drawn by the program and copied 1:1 into the window's
    // own surface, only the rows that changed: on hosts without a GPU this
    // costs far less than a renderer.
    if (window_) surface_ = SDL_GetWindowSurface(window_);
    // A constructor that throws does not get its destructor run, hence the close() by hand. The
    // error text is copied first, as the SDL calls in close() may replace it.
    if (!surface_) {
        std::string why = SDL_GetError();
        close();
        throw DisplayError("cannot open a window (" + why + "); use --headless to run without a window");
    }
    // 32-bit pixels with the canvas's byte order (the alpha byte unused or
    // opaque), rows without padding, no lock needed.
    const Uint32 format = surface_->format->format;
    drawsOnSurface_ = (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
                      surface_->pitch == layout_.width() * 4 && !SDL_MUSTLOCK(surface_);
    if (drawsOnSurface_) {
        canvas_.emplace(layout_.width(), layout_.height(), static_cast<std::uint32_t*>(surface_->pixels));
    } else {
        canvas_.emplace(layout_.width(), layout_.height());
    }
    painter_.emplace(*canvas_, layout_);
    eventsWake_ = driverWaitsForEvents();
    if (!options.recordScript.empty())
        recorder_ = std::make_unique<ScriptRecorder>(options.recordScript, session.calibrator().enabled(),
                                                     replayOptions(options));
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // until the mouse holds the touch
    if (!options.mute) {
        try {
            // A failure here is not fatal: audio_ stays null, and the loop tests it before each
            // use.
            audio_ = std::make_unique<AudioOut>(session);
        } catch (const AudioError& e) {
            std::fprintf(stderr, "album-sim: %s; the window runs silent\n", e.what());
        }
    }
    reanchor();
}

// The largest scale up to the one asked for whose window fits the display's
// usable area (without the task bars), said when it is smaller.
void Window::fitToDisplay(int asked) {
    SDL_Rect usable;
    // Display 0 is the one measured. The loop below stops at scale 1 even if that is still too
    // large.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;  // nothing known: as asked
    int scale = asked;
    while (scale > 1 && (BoardLayout(scale).width() > usable.w || BoardLayout(scale).height() > usable.h)) --scale;
    if (scale == asked) return;
    layout_ = BoardLayout(scale);
    note_ = "SCALE " + std::to_string(scale) + " TO FIT THE DISPLAY";
    noteUntil_ = wallSeconds() + kNoteSeconds;
    std::fprintf(stderr,
                 "album-sim: --scale %d makes a window of %d x %d, more than the display's %d x %d: scale %d "
                 "instead\n",
                 asked, BoardLayout(asked).width(), BoardLayout(asked).height(), usable.w, usable.h, scale);
}

void Window::checkDisplay() {
    if (!displayAvailable())
        throw DisplayError(
            "no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless to run without a window");
}

Window::~Window() { close(); }

// Can be called twice: the second call finds both flags cleared and returns. The surface belongs
// to SDL and goes with the window, so its pointer is only cleared. The canvas may have been
// drawing into that surface, so nothing may draw after this.
void Window::close() {
    audio_.reset();
    if (!window_ && !sdlStarted_) return;
    if (window_) SDL_DestroyWindow(window_);
    surface_ = nullptr;
    window_ = nullptr;
    sdlStarted_ = false;
    SDL_Quit();
}

// Makes this wall instant correspond to the current virtual time, so that wall time spent standing
// still is not owed to the board afterwards.
void Window::reanchor() { pacer_.anchor(wallSeconds(), session_.now()); }

// From speed 1, ten doublings reach the upper limit and six halvings the lower one; further
// presses leave it there.
void Window::setSpeed(double speed) {
    pacer_.setSpeed(std::clamp(speed, kMinSpeed, kMaxSpeed), wallSeconds(), session_.now());
}

std::string Window::statusText() {
    // A pause hides the debugger's stop when both hold.
    const char* state = paused_ ? "PAUSED" : debugger_ && debugger_->stopped() ? "STOPPED BY DEBUGGER" : "";
    hints_.update();
    std::string hint = hints_.hint();
    if (!note_.empty()) hint = hint.empty() ? note_ : note_ + " · " + hint;
    return statusLine({statusTime_, pacer_.speed(), fps_, state, hint, faults_});
}

BoardPicture Window::picture() {
    BoardPicture p = boardPicture(session_);
    // An expired note is dropped here, when a picture is next built, and the changed note then
    // makes the line below be formatted again.
    if (!note_.empty() && wallSeconds() >= noteUntil_) note_.clear();
    hints_.update();
    const StatusInputs inputs{statusTime_,           pacer_.speed(), fps_, paused_, debugger_ && debugger_->stopped(),
                              faults_.seen().size(), hints_.hint(),  note_};
    // statusInputs_ starts empty, which compares unequal, so the first picture always formats the
    // line. Anything new that statusText() shows must also go into StatusInputs, or the line would
    // stay stale.
    if (inputs != statusInputs_) {
        status_ = statusText();
        statusInputs_ = inputs;
    }
    p.status = status_;
    p.help = help_;
    return p;
}

void Window::present() {
    const std::vector<Rect> changed = painter_->update(picture());
    if (changed.empty()) return;
    std::vector<SDL_Rect> rects;
    for (const Rect& r : changed) rects.push_back({r.x, r.y, r.w, r.h});
    // The canvas is a separate buffer here, so the changed rectangles are converted into the
    // surface before they are shown.
    if (!drawsOnSurface_) {
        const int width = canvas_->width(), bytesPerPixel = surface_->format->BytesPerPixel;
        if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
        for (const Rect& r : changed) {
            // The source offset counts pixels, the target offset bytes. With a canvas 800 wide and
            // a surface of pitch 1600 at 2 bytes per pixel, a rectangle at (10, 2) starts at pixel
            // 1610 and at byte 3220.
            const std::uint32_t* from = canvas_->data() + r.y * width + r.x;
            auto* to = static_cast<std::uint8_t*>(surface_->pixels) + r.y * surface_->pitch + r.x * bytesPerPixel;
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, width * 4, surface_->format->format, to,
                              surface_->pitch);
        }
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

std::vector<std::uint8_t> Window::readBack() {
    // Read from the surface rather than the canvas, so that present()'s conversion is covered too.
    // The rows are packed, 3 bytes per pixel.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(canvas_->width()) * canvas_->height() * 3);
    if (SDL_ConvertPixels(canvas_->width(), canvas_->height(), surface_->format->format, surface_->pixels,
                          surface_->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(), canvas_->width() * 3) != 0)
        throw DisplayError(std::string("cannot read the window back: ") + SDL_GetError());
    return rgb;
}

void Window::screenshot() {
    char name[32];
    // Names already taken are skipped: with 001 and 002 in the folder the first screenshot is 003.
    // The counter is kept, so the next search starts at 004.
    do std::snprintf(name, sizeof name, "album-sim-%03d.png", ++screenshots_);
    while (std::filesystem::exists(name));
    const std::string path = std::filesystem::absolute(name).string();
    noteUntil_ = wallSeconds() + kNoteSeconds;
    try {
        // The PNG is the canvas as last painted, the whole window; the recorder below gets the LCD
        // alone, straight from the session.
        emu::writePngRgb(name, canvas_->width(), canvas_->height(), canvas_->rgb().data());
        std::fprintf(stderr, "album-sim: screenshot %s\n", path.c_str());
        note_ = "SCREENSHOT " + path;
        if (recorder_)
            std::fprintf(stderr, "album-sim: the script expects the LCD as %s\n",
                         recorder_->screen(session_.now(), session_.frame()).c_str());
    } catch (const std::exception& e) {  // a folder that takes no file: the session goes on
        std::fprintf(stderr, "album-sim: no screenshot: %s\n", e.what());
        note_ = "NO SCREENSHOT: SEE THE TERMINAL";
    }
}

// With nothing to record this succeeds. After a successful write the recorder is gone, so another
// call does nothing; after a failure it is kept and a later call can try again.
bool Window::finishRecording() {
    if (!recorder_) return true;
    std::string error, notes;
    if (!recorder_->finish(session_.now(), error, notes)) {
        std::fprintf(stderr, "album-sim: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "album-sim: the session's inputs are in %s (%s replays them)\n", recorder_->path().c_str(),
                 recorder_->replayCommand().c_str());
    if (!notes.empty()) std::fprintf(stderr, "album-sim: %s\n", notes.c_str());
    recorder_.reset();
    return true;
}

// Serves both the press and each later move; an empty touchedPixel_ marks the press. Press at (12,
// 30) and move to (13, 30): the first call records the press and keeps (12, 30) in pressedPixel_,
// the second counts one drag, and further moves count none until untouch(). The tests must come
// before touchedPixel_ is overwritten.
void Window::touch(int x, int y) {
    const Input input{Input::Kind::Touch, x, y};
    if (recorder_ && touchedPixel_ && !(*touchedPixel_ == input) && !dragged_) {
        recorder_->drag();
        dragged_ = true;
    }
    if (recorder_ && !touchedPixel_) recorder_->press(session_.now(), input);
    if (!touchedPixel_) pressedPixel_ = input;
    touchedPixel_ = input;
    session_.touch(x + 0.5, y + 0.5);
}

void Window::untouch() {
    // Names the pixel of the press, not the last one, so that the release carries the same input
    // the recorder was given at the start.
    if (recorder_ && touchedPixel_) recorder_->release(session_.now(), pressedPixel_);
    touchedPixel_.reset();
    dragged_ = false;
    session_.release();
}

void Window::record(const Input& input, bool down) {
    if (!recorder_) return;
    if (down)
        recorder_->press(session_.now(), input);
    else
        recorder_->release(session_.now(), input);
}

void Window::setKey(int code, bool down) {
    record({Input::Kind::Key, code}, down);
    session_.setKey(code, down);
}

void Window::setButton(bool right, bool down) {
    if (down) hints_.buttonPressed();
    record({Input::Kind::Button, right ? 1 : 0}, down);
    session_.setButton(right ? emu::Button::Right : emu::Button::Left, down);
}

// A key or button can be held by mouse and keyboard at once and goes up only when both let go. If
// the keyboard still has it, nothing is released here; the later key-up finds held_ empty and does
// it. With nothing held this is harmless.
void Window::releaseMouse() {
    switch (held_.kind) {
        case BoardLayout::Hit::Kind::Lcd: untouch(); break;
        case BoardLayout::Hit::Kind::Key:
            if (!keyboardKeys_[held_.key]) setKey(held_.key, false);
            break;
        case BoardLayout::Hit::Kind::Button:
            if (!keyboardButtons_[held_.right]) setButton(held_.right, false);
            break;
        case BoardLayout::Hit::Kind::None: break;
    }
    held_ = {};
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
}

// A press picks what the mouse holds until release; dragging moves a touch
// (clamped to the screen's edges when it leaves the LCD).  A touch presses
// the middle of the LCD pixel under the mouse, as a scenario's does.
void Window::mouse(int x, int y, bool down, bool motion) {
    if (motion) {
        if (held_.kind != BoardLayout::Hit::Kind::Lcd) return;
        const Rect lcd = layout_.lcd();
        // From window to LCD pixels: at scale 2 with the LCD's left edge at 20, x = 47 gives 27 /
        // 2 = 13, and x = 5 gives a negative number, clamped to 0.
        const auto pixel = [&](int at, int from, int size) {
            return std::clamp((at - from) / layout_.scale(), 0, size - 1);
        };
        touch(pixel(x, lcd.x, emu::LcdFrame::kWidth), pixel(y, lcd.y, emu::LcdFrame::kHeight));
        return;
    }
    if (!down) {
        releaseMouse();
        return;
    }
    // Lets go of whatever an earlier press still holds, in case its release never arrived;
    // otherwise overwriting held_ would leave that input down.
    releaseMouse();
    held_ = layout_.hit(x, y);
    // The mouse's moves matter only while it holds the touch: at other
    // times SDL drops them, so that they do not end the window's waits.
    SDL_EventState(SDL_MOUSEMOTION, held_.kind == BoardLayout::Hit::Kind::Lcd ? SDL_ENABLE : SDL_IGNORE);
    switch (held_.kind) {
        case BoardLayout::Hit::Kind::Lcd:
            touch(static_cast<int>(std::floor(held_.x)), static_cast<int>(std::floor(held_.y)));
            break;
        case BoardLayout::Hit::Kind::Key: setKey(held_.key, true); break;
        case BoardLayout::Hit::Kind::Button: setButton(held_.right, true); break;
        case BoardLayout::Hit::Kind::None: break;
    }
}

void Window::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; return;
        case SDL_WINDOWEVENT:
            // Uncovered: the surface still holds the picture, shown again.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window_);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) mouse(e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN, false);
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.state & SDL_BUTTON_LMASK) mouse(e.motion.x, e.motion.y, true, true);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: break;
        default: return;
    }
    const bool down = e.type == SDL_KEYDOWN;
    const SDL_Keycode k = e.key.keysym.sym;
    // Board keys are looked up first, so the letters a to f can never serve as shortcuts below.
    if (int code = keypadCode(k); code >= 0) {
        keyboardKeys_[code] = down;
        bool mouseHolds = held_.kind == BoardLayout::Hit::Kind::Key && held_.key == code;
        // A key-up is passed on only if the mouse is not holding the same key; releaseMouse() then
        // releases it later. The buttons below follow the same rule.
        if (down || !mouseHolds) setKey(code, down);
        return;
    }
    if (k == SDLK_LEFT || k == SDLK_RIGHT) {
        bool right = k == SDLK_RIGHT;
        keyboardButtons_[right] = down;
        bool mouseHolds = held_.kind == BoardLayout::Hit::Kind::Button && held_.right == right;
        if (down || !mouseHolds) setButton(right, down);
        return;
    }
    // Shortcuts act once per press: a held S takes one screenshot. Board keys have returned before
    // this test.
    if (!down || e.key.repeat) return;
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_q: quit_ = true; break;
        case SDLK_SPACE:
            paused_ = !paused_;
            // Needed on resuming: the wall time spent paused would otherwise count as time to
            // catch up.
            reanchor();
            break;
        case SDLK_PLUS:
        // SDL reports the key without Shift, so + on a US layout arrives as =.
        case SDLK_EQUALS:
        case SDLK_KP_PLUS: setSpeed(pacer_.speed() * 2); break;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: setSpeed(pacer_.speed() / 2); break;
        case SDLK_h:
        case SDLK_F1: help_ = !help_; break;
        case SDLK_s: screenshot(); break;
        default: break;
    }
}

Pacer::Step Window::step(emu::RunStep& run, emu::VirtualTime end) {
    emu::S3cev40& b = session_.board();
    // A cheap fingerprint of the board's outputs: the frame count stands for the LCD's picture, so
    // no pixels are compared. An output missing here could change without step() reporting it.
    const auto shown = [&] {
        return std::tuple{session_.frameCount(), b.leds().left(), b.leds().right(), b.segs().latch()};
    };
    const auto before = shown();
    switch (run.advance(end)) {
        case emu::RunStep::Outcome::Ran: break;
        case emu::RunStep::Outcome::Held:
        case emu::RunStep::Outcome::Halted: return Pacer::Step::Stopped;
        // Ending sets quit_ and leaves the loop; a failure below only pauses, so the window stays
        // open and Space can resume.
        case emu::RunStep::Outcome::Ended: quit_ = true; return Pacer::Step::Stopped;
        // Paused where the board can go on, for the person to look at.
        case emu::RunStep::Outcome::Failed: paused_ = true; return Pacer::Step::Stopped;
    }
    return shown() == before ? Pacer::Step::Unchanged : Pacer::Step::Changed;
}

void Window::waitForNextPass() {
    SDL_Event e;
    for (;;) {
        // Worked out anew each time round, since an input handled below may have brought the next
        // pass nearer.
        const double rest = pacer_.nextPass() - wallSeconds();
        if (rest <= 0 || quit_) return;
        // Rounded up: a rest of 0.4 ms waits 1 ms, where rounding down would give 0 and spin.
        const int ms = static_cast<int>(std::ceil(rest * 1000));
        // Here an input stays in SDL's queue during the sleep, and run() picks it up at the start
        // of its next cycle.
        if (!eventsWake_) {
            SDL_Delay(static_cast<Uint32>(ms));
            return;
        }
        if (SDL_WaitEventTimeout(&e, ms)) {
            handle(e);
            pacer_.input(wallSeconds());
        }
    }
}

void Window::serveDebugger() {
    if (!debugger_) return;
    debugger_->serve(0);
    if (debugger_->killed()) quit_ = true;
    // Repeated on every pass while stopped, so that when the debugger lets go there is no backlog
    // to catch up.
    if (debugger_->stopped()) reanchor();  // virtual time stands still
}

void Window::pass(emu::RunStep& run, double passStart) {
    if (!paused_ && !session_.halted() && !(debugger_ && debugger_->stopped())) {
        // The pacer chooses how far each step goes and calls back into step(), whose answer tells
        // it whether the picture changed or the board stopped.
        pacer_.pass(passStart, session_.now(), end_, [&](emu::VirtualTime end) { return step(run, end); });
    } else {
        pacer_.rest(passStart);
    }
    // Called on every pass, even a paused one, with the flag then false. The exact comparison with
    // 1 works because doubling and halving are exact in floating point: 1 to 2 and back is 1
    // again.
    if (audio_) audio_->pump(!paused_ && !session_.halted() && pacer_.speed() == 1);
}

void Window::sampleStatus(double now) {
    if (now - statusSample_.wall < kStatusPeriod) return;
    // Divided by the wall time that really passed, not the nominal period: 15 refreshes in 0.3 s
    // give 50. An early return above leaves the old sample, so refreshes keep adding up.
    fps_ = static_cast<double>(session_.refreshes() - statusSample_.refreshes) / (now - statusSample_.wall);
    statusSample_ = {now, session_.refreshes()};
    statusTime_ = session_.now();
}

int Window::run(emu::ScenarioRunner* runner, double wallLimit) {
    RunReports reports(session_, stdout, stderr);
    emu::RunStep run(session_, faults_, {runner, debugger_, false}, reports.reporter());
    // Sampled afresh so that frames from before the run do not count in the first rate.
    statusSample_ = {wallSeconds(), session_.refreshes()};
    statusTime_ = session_.now();
    pacer_.keepTicking(debugger_ != nullptr);  // GDB's packets answered a tick apart
    reanchor();
    const double started = wallSeconds();
    while (!quit_) {
        reports.faults(run);
        const double passStart = wallSeconds();
        if (wallLimit > 0 && passStart - started >= wallLimit) break;
        SDL_Event e;
        // The queue is emptied before the board moves, so this pass already sees the inputs.
        while (SDL_PollEvent(&e)) {
            handle(e);
            pacer_.input(passStart);
        }
        serveDebugger();
        pass(run, passStart);
        const double now = wallSeconds();
        if (audio_)
            if (std::optional<double> low = audio_->lowIn()) pacer_.soonest(now + *low);
        sampleStatus(now);
        present();
        // Tested after present(), so the final picture is shown before the loop ends.
        if (end_ && session_.now() >= *end_) break;
        waitForNextPass();
    }
    // A script that could not be written makes the exit status 1, whatever the run's own status
    // was.
    if (!finishRecording()) return 1;
    return run.status();
}

}  // namespace sim
