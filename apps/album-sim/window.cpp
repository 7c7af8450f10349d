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
#include "status_hints.h"

namespace sim {

namespace {

constexpr double kStatusPeriod = 0.25;  // s between status line updates
constexpr double kMinSpeed = 1.0 / 64, kMaxSpeed = 1024;

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A window needs a display, unless SDL was told to use a driver of its own
// (offscreen or dummy, for tests).
bool displayAvailable() {
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Whether the video driver waits for events for real (SDL_WaitEventTimeout
// sleeps until one comes); the others poll for them every millisecond
// while waiting, so the window sleeps and looks at its events after.
bool driverWaitsForEvents() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    for (const char* waits : {"x11", "wayland", "windows", "cocoa"})
        if (std::strcmp(driver, waits) == 0) return true;
    return false;
}

int keypadCode(SDL_Keycode k) {
    if (k >= SDLK_0 && k <= SDLK_9) return k - SDLK_0;
    if (k >= SDLK_a && k <= SDLK_f) return 10 + (k - SDLK_a);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 1 + (k - SDLK_KP_1);
    if (k == SDLK_KP_0) return 0;
    return -1;
}

}  // namespace

Window::Window(emu::Session& session, const Options& options)
    : session_(session), faults_(session), layout_(options.scale), pacer_(options.speed) {
    if (options.seconds) end_ = static_cast<emu::VirtualTime>(*options.seconds * 1e12);
    checkDisplay();
    // The window surface straight, not through a GL texture (which a host
    // without a GPU renders with threads of a software rasteriser).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw DisplayError(std::string("cannot open a window (") + SDL_GetError() +
                           "); use --headless to run without a window");
    sdlStarted_ = true;
    window_ = SDL_CreateWindow("album-sim: S3CEV40", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, layout_.width(),
                               layout_.height(), 0);
    // The picture is drawn by the program and copied 1:1 into the window's
    // own surface, only the rows that changed: on hosts without a GPU this
    // costs far less than a renderer.
    if (window_) surface_ = SDL_GetWindowSurface(window_);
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
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // until the mouse holds the touch
    if (!options.mute) {
        try {
            audio_ = std::make_unique<AudioOut>(session);
        } catch (const AudioError& e) {
            std::fprintf(stderr, "album-sim: %s; the window runs silent\n", e.what());
        }
    }
    reanchor();
}

void Window::checkDisplay() {
    if (!displayAvailable())
        throw DisplayError(
            "no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless to run without a window");
}

Window::~Window() { close(); }

void Window::close() {
    audio_.reset();
    if (!window_ && !sdlStarted_) return;
    if (window_) SDL_DestroyWindow(window_);
    surface_ = nullptr;
    window_ = nullptr;
    sdlStarted_ = false;
    SDL_Quit();
}

void Window::reanchor() { pacer_.anchor(wallSeconds(), session_.now()); }

void Window::setSpeed(double speed) {
    pacer_.setSpeed(std::clamp(speed, kMinSpeed, kMaxSpeed), wallSeconds(), session_.now());
}

std::string Window::statusText() {
    const char* state = paused_ ? "PAUSED" : debugger_ && debugger_->stopped() ? "STOPPED BY DEBUGGER" : "";
    return statusLine({statusTime_, pacer_.speed(), fps_, state, session_.calibrator(), faults_});
}

BoardPicture Window::picture() {
    BoardPicture p = boardPicture(session_);
    const emu::AutoCalibrator& calibrator = session_.calibrator();
    const StatusInputs inputs{statusTime_,
                              pacer_.speed(),
                              fps_,
                              paused_,
                              debugger_ && debugger_->stopped(),
                              calibrator.calibrating(),
                              calibrator.enabled(),
                              faults_.seen().size(),
                              calibrator.prompt()};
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
    if (!drawsOnSurface_) {
        const int width = canvas_->width(), bytesPerPixel = surface_->format->BytesPerPixel;
        if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
        for (const Rect& r : changed) {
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
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(canvas_->width()) * canvas_->height() * 3);
    if (SDL_ConvertPixels(canvas_->width(), canvas_->height(), surface_->format->format, surface_->pixels,
                          surface_->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(), canvas_->width() * 3) != 0)
        throw DisplayError(std::string("cannot read the window back: ") + SDL_GetError());
    return rgb;
}

void Window::screenshot() {
    char name[32];
    do std::snprintf(name, sizeof name, "album-sim-%03d.png", ++screenshots_);
    while (std::filesystem::exists(name));
    emu::writePngRgb(name, canvas_->width(), canvas_->height(), canvas_->rgb().data());
    std::fprintf(stderr, "album-sim: screenshot %s\n", name);
}

void Window::releaseMouse() {
    switch (held_.kind) {
        case BoardLayout::Hit::Kind::Lcd: session_.release(); break;
        case BoardLayout::Hit::Kind::Key:
            if (!keyboardKeys_[held_.key]) session_.setKey(held_.key, false);
            break;
        case BoardLayout::Hit::Kind::Button:
            if (!keyboardButtons_[held_.right])
                session_.setButton(held_.right ? emu::Button::Right : emu::Button::Left, false);
            break;
        case BoardLayout::Hit::Kind::None: break;
    }
    held_ = {};
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
}

// A press picks what the mouse holds until release; dragging moves a touch
// (clamped to the screen's edges when it leaves the LCD).
void Window::mouse(int x, int y, bool down, bool motion) {
    if (motion) {
        if (held_.kind != BoardLayout::Hit::Kind::Lcd) return;
        const Rect lcd = layout_.lcd();
        session_.touch((x - lcd.x + 0.5) / layout_.scale(), (y - lcd.y + 0.5) / layout_.scale());
        return;
    }
    if (!down) {
        releaseMouse();
        return;
    }
    releaseMouse();
    held_ = layout_.hit(x, y);
    // The mouse's moves matter only while it holds the touch: at other
    // times SDL drops them, so that they do not end the window's waits.
    SDL_EventState(SDL_MOUSEMOTION, held_.kind == BoardLayout::Hit::Kind::Lcd ? SDL_ENABLE : SDL_IGNORE);
    switch (held_.kind) {
        case BoardLayout::Hit::Kind::Lcd: session_.touch(held_.x, held_.y); break;
        case BoardLayout::Hit::Kind::Key: session_.setKey(held_.key, true); break;
        case BoardLayout::Hit::Kind::Button:
            session_.setButton(held_.right ? emu::Button::Right : emu::Button::Left, true);
            break;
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
    if (int code = keypadCode(k); code >= 0) {
        keyboardKeys_[code] = down;
        bool mouseHolds = held_.kind == BoardLayout::Hit::Kind::Key && held_.key == code;
        if (down || !mouseHolds) session_.setKey(code, down);
        return;
    }
    if (k == SDLK_LEFT || k == SDLK_RIGHT) {
        bool right = k == SDLK_RIGHT;
        keyboardButtons_[right] = down;
        bool mouseHolds = held_.kind == BoardLayout::Hit::Kind::Button && held_.right == right;
        if (down || !mouseHolds) session_.setButton(right ? emu::Button::Right : emu::Button::Left, down);
        return;
    }
    if (!down || e.key.repeat) return;
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_q: quit_ = true; break;
        case SDLK_SPACE:
            paused_ = !paused_;
            reanchor();
            break;
        case SDLK_PLUS:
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
    const auto shown = [&] {
        return std::tuple{session_.frameCount(), b.leds().left(), b.leds().right(), b.segs().latch()};
    };
    const auto before = shown();
    switch (run.advance(end)) {
        case emu::RunStep::Outcome::Ran: break;
        case emu::RunStep::Outcome::Held:
        case emu::RunStep::Outcome::Halted: return Pacer::Step::Stopped;
        case emu::RunStep::Outcome::Ended: quit_ = true; return Pacer::Step::Stopped;
        // Paused where the board can go on, for the person to look at.
        case emu::RunStep::Outcome::Failed: paused_ = true; return Pacer::Step::Stopped;
    }
    return shown() == before ? Pacer::Step::Unchanged : Pacer::Step::Changed;
}

void Window::waitForNextPass() {
    SDL_Event e;
    for (;;) {
        const double rest = pacer_.nextPass() - wallSeconds();
        if (rest <= 0 || quit_) return;
        const int ms = static_cast<int>(std::ceil(rest * 1000));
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
    if (debugger_->stopped()) reanchor();  // virtual time stands still
}

void Window::pass(emu::RunStep& run, double passStart) {
    if (!paused_ && !session_.halted() && !(debugger_ && debugger_->stopped())) {
        pacer_.pass(passStart, session_.now(), end_, [&](emu::VirtualTime end) { return step(run, end); });
    } else {
        pacer_.rest(passStart);
    }
    if (audio_) audio_->pump(!paused_ && !session_.halted() && pacer_.speed() == 1);
}

void Window::sampleStatus(double now) {
    if (now - statusSample_.wall < kStatusPeriod) return;
    fps_ = static_cast<double>(session_.refreshes() - statusSample_.refreshes) / (now - statusSample_.wall);
    statusSample_ = {now, session_.refreshes()};
    statusTime_ = session_.now();
}

int Window::run(emu::ScenarioRunner* runner, double wallLimit) {
    emu::RunStep run(session_, faults_, {runner, debugger_, false}, reporter(stderr));
    statusSample_ = {wallSeconds(), session_.refreshes()};
    statusTime_ = session_.now();
    pacer_.keepTicking(debugger_ != nullptr);  // GDB's packets answered a tick apart
    reanchor();
    const double started = wallSeconds();
    while (!quit_) {
        run.reportFaults();
        const double passStart = wallSeconds();
        if (wallLimit > 0 && passStart - started >= wallLimit) break;
        SDL_Event e;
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
        if (end_ && session_.now() >= *end_) break;
        waitForNextPass();
    }
    return run.status();
}

}  // namespace sim
