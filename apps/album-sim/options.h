// album-sim's command line.
#pragma once

#include <optional>
#include <string>

#include "core/time.h"
#include "harness/recorders.h"
#include "harness/session.h"

namespace sim {

struct Options {
    bool headless = false;                        // --headless: no window, as fast as it can
    std::optional<double> seconds;                // --for SECONDS: virtual seconds to run
    std::string script;                           // --script FILE: a scenario to run
    std::string recordDir;                        // --record DIR: a PNG per new frame
    double recordRate = 0;                        // --record-rate FPS: a PNG every 1/FPS virtual s instead
    std::string gif;                              // --gif FILE: an animated GIF of the session
    std::string consoleFile;                      // --console FILE: the UART0 text
    std::string audioFile;                        // --audio-out FILE: the codec's output as a WAV file
    bool audioNormalize = false;                  // --audio-out-normalize: that file scaled to full range
    std::string recordScript;                     // --record-script FILE: the window's inputs as a scenario
    bool mute = false;                            // --mute: no sound from the window
    std::string elf = ALBUM_DEFAULT_FIRMWARE;     // --elf FILE: another firmware
    std::string album = ALBUM_SIM_DEFAULT_ALBUM;  // --album DIR: the files to load (docs/album-format.md)
    int scale = 2;                                // --scale N: LCD pixels per board pixel (window)
    double speed = 1;                             // --speed N: virtual seconds per wall second (window)
    std::optional<bool> bounce;                   // --bounce / --no-bounce: push-button contact bounce
    int touchNoise = 0;                           // --touch-noise N: ADC codes of noise on touch readings
    std::optional<int> gdbPort;                   // --gdb PORT: the GDB remote stub on this TCP port
    std::string gdbHost = "127.0.0.1";            // --gdb-host HOST: the address it listens on
    bool gdbWait = false;                         // --gdb-wait: held at main's entry until GDB continues
    bool bareBoard = false;                       // --bare-board: nothing loaded, held at reset, for GDB to load
    std::optional<bool> autoCalibrate;            // --auto-calibrate / --no-auto-calibrate: a host finger calibrates
    bool log = false;                             // --log: the emulator's log (guest errors, unmodelled features)
    bool help = false;                            // --help
};

// The bounce span when it is on: a few milliseconds, as a real contact.
constexpr emu::VirtualTime kContactBounce = emu::milliseconds(3);
// Headless runs without --for and without a script stop after this.
constexpr double kDefaultHeadlessSeconds = 10;

// Whether --gdb-host widens the stub beyond this machine.
bool gdbHostIsLoopback(const std::string& host);

// Fills `o` from the arguments; on a bad argument returns false with a
// one-line message in `error`.
bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error);
// The --help text: options, window keys and examples.
std::string usage();
// The session the options ask for, in the window or headless: push-button
// bounce on in the window and off headless, the host finger answering the
// touchscreen's calibration off in the window (a person touches the boxes)
// and on headless, unless the options say otherwise.
emu::SessionOptions sessionOptions(const Options& o, bool inWindow);
// What a headless replay of a script recorded in the window with these
// options adds to `--headless --script FILE` to run the same board: the
// album and firmware when not the defaults, --bounce, --touch-noise.
std::string replayOptions(const Options& o);
// The recorders --record, --record-rate, --gif and --console ask for.
emu::RecordOptions recordOptions(const Options& o);

}  // namespace sim
