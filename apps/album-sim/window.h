// album-sim's window (SDL2): the board picture (board_view.h) refreshed
// from the session, the mouse and keyboard as the board's inputs, and
// virtual time paced against the wall clock.
//
// Pacing: the session runs up to (wall time since the last anchor) × speed
// past the anchor's virtual time, then the window sleeps until the next
// tick of its 60 Hz loop, so an album that keeps up costs only what its
// emulation costs.  When the emulator falls behind by more than a quarter
// of a second the anchor moves (virtual time slows rather than racing to
// catch up).  Pause, speed changes and resume move the anchor too.
//
// Drawing: every pass brings the picture up to date, drawing only the parts
// that changed (BoardPainter: the LCD's changed rows, a LED, the digit, a
// key or button, the status line) and showing only those, so a pass where
// nothing changed draws nothing.  Where the window's surface has the
// canvas's pixel layout (the usual 32-bit one) the painter draws straight
// into it, so showing is a copy to the screen and nothing more.  The status
// line's virtual time and LCD frame rate are taken four times a second, and
// the line is formatted again only when something it shows changed.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "audio_out.h"
#include "board_view.h"
#include "debug/gdb_server.h"
#include "harness/firmware_faults.h"
#include "harness/scenario_runner.h"
#include "harness/session.h"
#include "options.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace sim {

class DisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Window {
public:
    // Throws DisplayError when there is no display to open a window on.
    Window(emu::Session& session, const Options& options);
    ~Window();
    // Throws DisplayError when no display is at hand (checked before the
    // session is built, so that the message comes at once).
    static void checkDisplay();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Runs until the user quits, the script quits or the virtual time of
    // --for is reached (or for `wallSeconds` of wall time when it is above
    // 0); the exit status as runHeadless gives it.
    int run(emu::ScenarioRunner* runner, double wallSeconds = 0);

    // A GDB stub that drives the run: served every pass, it holds virtual
    // time while it has the core stopped ("stopped by debugger" on the
    // status line), and ends the window when GDB kills the program.
    void setDebugger(emu::gdb::GdbServer* debugger) { debugger_ = debugger; }

    // Draws what changed on the board since the last call and shows it.
    void present();
    // What the window's surface shows, read back from it (RGB rows).
    std::vector<std::uint8_t> readBack();
    const Canvas& canvas() const { return *canvas_; }
    const BoardLayout& layout() const { return layout_; }
    // Handles one input event as the loop does (tests feed events here).
    void handle(const SDL_Event& event);
    bool quitRequested() const { return quit_; }
    // The status line: what to do while the touchscreen's calibration asks
    // for a box, virtual time (as last taken), speed, frame rate.
    std::string statusText();

private:
    void close();
    BoardPicture picture();
    void setSpeed(double speed);
    void reanchor();
    void screenshot();
    void mouse(int x, int y, bool down, bool motion);
    void releaseMouse();

    emu::Session& session_;
    emu::FirmwareFaults faults_;       // reported on stderr and in the status line
    std::unique_ptr<AudioOut> audio_;  // none with --mute or without an audio device
    BoardLayout layout_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's, owned by SDL
    // The window's surface itself when its pixels are laid out as the
    // canvas's (drawing is then all it takes), else a buffer of its own
    // whose changes are converted into the surface.
    std::optional<Canvas> canvas_;
    bool drawsOnSurface_ = false;
    std::optional<BoardPainter> painter_;  // keeps canvas_ as the board is
    bool sdlStarted_ = false;

    double speed_;
    std::optional<emu::VirtualTime> end_;  // --for: the virtual time the run ends at
    bool paused_ = false;
    bool help_ = false;
    bool quit_ = false;
    double anchorWall_ = 0;
    emu::VirtualTime anchorVirtual_ = 0;
    // What the mouse holds: nothing, the touch, a key or a button.
    BoardLayout::Hit held_;
    std::array<bool, 16> keyboardKeys_{};
    bool keyboardButtons_[2] = {false, false};
    int screenshots_ = 0;
    emu::gdb::GdbServer* debugger_ = nullptr;
    double fps_ = 0;
    emu::VirtualTime statusTime_ = 0;  // the virtual time the status line shows
    // What the status line was last written from, so that a pass where
    // none of it changed does not format the line again.
    struct StatusInputs {
        emu::VirtualTime time = 0;
        double speed = 0, fps = 0;
        bool paused = false, stopped = false, calibrating = false, autoCalibrating = false;
        std::size_t faults = 0;
        std::optional<emu::CalibrationBox> prompt;
        bool operator==(const StatusInputs&) const = default;
    };
    std::optional<StatusInputs> statusInputs_;
    std::string status_;
};

}  // namespace sim
