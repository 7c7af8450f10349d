// album-sim's window (SDL2): the board picture (board_view.h) refreshed
// from the session, the mouse and keyboard as the board's inputs, and
// virtual time paced against the wall clock.
//
// Pacing (pacer.h): each pass takes the board towards the wall clock's
// time × the speed, ending early after a step in which what the window
// shows changed, so that at 1× the window shows every picture of the LCD;
// passes come a tick (1/60 s) apart while the picture changes and up to
// three apart while it stands still (before the sound's queue runs low,
// while sound plays).  Between passes the window waits for the
// next one, and where the video driver can wait for events (X11, Wayland,
// Windows, macOS) an input ends the wait: it is handed to the board at
// once and the next pass comes a tick after the last at the latest.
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

#include "album_hints.h"
#include "audio_out.h"
#include "board_view.h"
#include "debug/gdb_server.h"
#include "harness/firmware_faults.h"
#include "harness/run_step.h"
#include "harness/scenario_runner.h"
#include "harness/session.h"
#include "options.h"
#include "pacer.h"
#include "script_recorder.h"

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

    // With --record-script: the script written, up to now, and said on
    // stderr; false when it could not be written.  run() does it at its end.
    bool finishRecording();

    // Draws what changed on the board since the last call and shows it.
    void present();
    // What the window's surface shows, read back from it (RGB rows).
    std::vector<std::uint8_t> readBack();
    const Canvas& canvas() const { return *canvas_; }
    const BoardLayout& layout() const { return layout_; }
    // Handles one input event as the loop does (tests feed events here).
    void handle(const SDL_Event& event);
    bool quitRequested() const { return quit_; }
    // The status line: what to do next (album_hints.h), a passing note,
    // virtual time (as last taken), speed, frame rate.
    std::string statusText();

private:
    void close();
    void fitToDisplay(int asked);
    BoardPicture picture();
    void setSpeed(double speed);
    void reanchor();
    // The board run to `end` by the run step, and what that changed of
    // what the window shows.
    Pacer::Step step(emu::RunStep& run, emu::VirtualTime end);
    // GDB's packets answered; its kill ends the window.
    void serveDebugger();
    // The board taken towards the wall clock (unless paused, halted or held
    // by the debugger), and the sound it made queued.
    void pass(emu::RunStep& run, double passStart);
    // The frame rate and virtual time the status line shows, taken every
    // kStatusPeriod.
    void sampleStatus(double now);
    // Waits for the next pass, handling the events that come meanwhile.
    void waitForNextPass();
    void screenshot();
    void mouse(int x, int y, bool down, bool motion);
    void releaseMouse();
    // The board's inputs, as the person gives them (and --record-script
    // writes them down): a touch on LCD pixel (x, y), keys, buttons.
    using Input = ScriptRecorder::Input;
    void touch(int x, int y);
    void untouch();
    void setKey(int code, bool down);
    void setButton(bool right, bool down);
    // A key or button pressed or let go, written down when --record-script records.
    void record(const Input& input, bool down);

    emu::Session& session_;
    emu::FirmwareFaults faults_;       // reported on stderr and in the status line
    AlbumHints hints_;                 // what to do next, on the status line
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

    Pacer pacer_;
    bool eventsWake_ = false;              // the video driver's wait for events ends at an input
    std::optional<emu::VirtualTime> end_;  // --for: the virtual time the run ends at
    bool paused_ = false;
    bool help_ = false;
    bool quit_ = false;
    // What the mouse holds: nothing, the touch, a key or a button.
    BoardLayout::Hit held_;
    std::optional<Input> touchedPixel_;         // the pixel the touch holds
    Input pressedPixel_{Input::Kind::Touch};    // where that touch began
    bool dragged_ = false;                      // it has moved off that pixel
    std::unique_ptr<ScriptRecorder> recorder_;  // --record-script
    std::array<bool, 16> keyboardKeys_{};
    bool keyboardButtons_[2] = {false, false};
    int screenshots_ = 0;
    emu::gdb::GdbServer* debugger_ = nullptr;
    double fps_ = 0;
    struct StatusSample {
        double wall = 0;
        std::uint64_t refreshes = 0;  // LCD frames scanned by then
    } statusSample_;
    emu::VirtualTime statusTime_ = 0;  // the virtual time the status line shows
    // What the status line was last written from, so that a pass where
    // none of it changed does not format the line again.
    struct StatusInputs {
        emu::VirtualTime time = 0;
        double speed = 0, fps = 0;
        bool paused = false, stopped = false;
        std::size_t faults = 0;
        std::string hint, note;
        bool operator==(const StatusInputs&) const = default;
    };
    std::optional<StatusInputs> statusInputs_;
    std::string status_;
    std::string note_;      // a passing note on the status line (a screenshot's path)
    double noteUntil_ = 0;  // the wall time it goes
};

}  // namespace sim
