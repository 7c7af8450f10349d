#include "options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace sim {

namespace {

bool number(const char* text, double lo, double hi, double& out) {
    if (!text) return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        auto text = [&](std::string& field, const char* what) {
            const char* v = value();
            if (!v) {
                error = std::string(a) + " needs " + what;
                return false;
            }
            field = v;
            return true;
        };
        auto real = [&](double lo, double hi, double& out, const char* what) {
            if (number(value(), lo, hi, out)) return true;
            error = std::string(a) + " needs " + what;
            return false;
        };
        double v = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--audio-out") {
            if (!text(o.audioFile, "a WAV file")) return false;
        } else if (a == "--log") {
            o.log = true;
        } else if (a == "--flat-timing") {
            o.flatTiming = true;
        } else if (a == "--bounce" || a == "--no-bounce") {
            o.bounce = a == "--bounce";
        } else if (a == "--auto-calibrate" || a == "--no-auto-calibrate") {
            o.autoCalibrate = a == "--auto-calibrate";
        } else if (a == "--for") {
            if (!real(1e-6, 1e6, v, "a positive number of virtual seconds")) return false;
            o.seconds = v;
        } else if (a == "--script") {
            if (!text(o.script, "a script file")) return false;
        } else if (a == "--record") {
            if (!text(o.recordDir, "a directory")) return false;
        } else if (a == "--record-rate") {
            if (!real(0.01, 1000, o.recordRate, "a rate in pictures per virtual second (0.01 to 1000)")) return false;
        } else if (a == "--gif") {
            if (!text(o.gif, "a file")) return false;
        } else if (a == "--console") {
            if (!text(o.consoleFile, "a file")) return false;
        } else if (a == "--elf") {
            if (!text(o.elf, "a firmware ELF file")) return false;
        } else if (a == "--album") {
            if (!text(o.album, "an album directory")) return false;
        } else if (a == "--scale") {
            if (!real(1, 8, v, "a whole scale from 1 to 8") || v != std::floor(v)) {
                error = "--scale needs a whole scale from 1 to 8";
                return false;
            }
            o.scale = static_cast<int>(v);
        } else if (a == "--speed") {
            if (!real(0.01, 1000, o.speed, "a speed from 0.01 to 1000")) return false;
        } else if (a == "--touch-noise") {
            if (!real(0, 100, v, "a whole amplitude from 0 to 100") || v != std::floor(v)) {
                error = "--touch-noise needs a whole amplitude from 0 to 100";
                return false;
            }
            o.touchNoise = static_cast<int>(v);
        } else if (a == "--gdb") {
            if (!real(0, 65535, v, "a TCP port from 0 to 65535") || v != std::floor(v)) {
                error = "--gdb needs a TCP port from 0 to 65535";
                return false;
            }
            o.gdbPort = static_cast<int>(v);
        } else if (a == "--gdb-host") {
            if (!text(o.gdbHost, "an address to listen on")) return false;
        } else if (a == "--gdb-wait") {
            o.gdbWait = true;
        } else {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
    }
    if (o.recordRate > 0 && o.recordDir.empty()) {
        error = "--record-rate needs --record DIR";
        return false;
    }
    if (!o.gdbPort && (o.gdbWait || o.gdbHost != "127.0.0.1")) {
        error = "--gdb-wait and --gdb-host need --gdb PORT";
        return false;
    }
    if (o.gdbPort && !o.script.empty()) {
        error = "--gdb and --script cannot be combined (the debugger drives the run)";
        return false;
    }
    return true;
}

bool gdbHostIsLoopback(const std::string& host) { return host == "localhost" || host.rfind("127.", 0) == 0; }

std::string usage() {
    return "usage: album-sim [options]\n"
           "Runs the photo album firmware on the emulated S3CEV40 board, in a window\n"
           "(the LCD, keypad, push buttons, LEDs and digit) or headless.\n"
           "\n"
           "  --headless          no window; run as fast as possible\n"
           "  --for SECONDS       stop after this much virtual time (headless default 10,\n"
           "                      or the end of the script)\n"
           "  --script FILE       run a scenario (docs/album-sim.md)\n"
           "  --record DIR        write DIR/frame-NNNNNN.png for every new LCD frame\n"
           "  --record-rate FPS   with --record: a PNG every 1/FPS virtual seconds instead\n"
           "  --gif FILE          write an animated GIF of the LCD\n"
           "  --console FILE      write the UART0 console text\n"
           "  --audio-out FILE    write what the codec outputs as a WAV file (16-bit\n"
           "                      stereo at the codec's rate, 31250 Hz for the album)\n"
           "  --mute              window: no sound (it plays through the default audio\n"
           "                      device at 1x speed otherwise)\n"
           "  --elf FILE          run another firmware (default: the built album.elf)\n"
           "  --album DIR         photos, miniatures and music to load (default: the test album)\n"
           "  --scale N           window: LCD scale, 1 to 8 (default 2)\n"
           "  --speed N           window: virtual seconds per wall second (default 1)\n"
           "  --bounce, --no-bounce\n"
           "                      push-button contact bounce (default: on in the window,\n"
           "                      off headless)\n"
           "  --touch-noise N     touch readings vary by up to N ADC codes (default 0)\n"
           "  --flat-timing       every instruction takes 4 cycles (the emulator's first\n"
           "                      timing) instead of the data sheet's\n"
           "  --gdb PORT          serve GDB's remote protocol on TCP PORT of 127.0.0.1\n"
           "                      (0: any free port, printed); docs/gdb.md\n"
           "  --gdb-host HOST     listen on HOST instead (warned: anyone who reaches it\n"
           "                      can read and write the board's memory)\n"
           "  --gdb-wait          hold the firmware at main's entry until GDB continues\n"
           "  --auto-calibrate, --no-auto-calibrate\n"
           "                      touch the boxes of the touchscreen's calibration at\n"
           "                      start-up as they show (default: off in the window, where\n"
           "                      you click them, on headless)\n"
           "  --log               print the emulator's log (guest errors, unmodelled features)\n"
           "                      as it grows; headless, the repeats' counts at the end\n"
           "  --help              this text\n"
           "\n"
           "Window: the mouse on the LCD is the touchscreen; click the keypad and the\n"
           "buttons, or use the keys:\n"
           "  0-9, A-F            keypad keys (held while the key is held)\n"
           "  Left, Right arrows  the left and right push buttons\n"
           "  S                   screenshot of the window (album-sim-NNN.png)\n"
           "  Space               pause / resume\n"
           "  + / -               faster / slower (doubles or halves the speed)\n"
           "  H or F1             show / hide the keys\n"
           "  Esc or Q            quit\n"
           "At start-up the album calibrates the touchscreen: click the box it shows,\n"
           "three times (the status line says where), or run with --auto-calibrate.\n"
           "UART0 output goes to the terminal.\n"
           "\n"
           "examples:\n"
           "  album-sim\n"
           "  album-sim --headless --for 30 --gif album.gif\n"
           "  album-sim --headless --for 20 --audio-out music.wav\n"
           "  album-sim --headless --script scenario.txt --console console.txt\n"
           "  album-sim --headless --gdb 3333 --gdb-wait\n";
}

emu::SessionOptions sessionOptions(const Options& o, bool inWindow) {
    emu::SessionOptions so;
    so.elf = o.elf;
    so.album = o.album;
    so.buttonBounce = o.bounce.value_or(inWindow) ? kButtonBounce : 0;
    so.autoCalibrate = o.autoCalibrate.value_or(!inWindow);
    so.touchNoise = o.touchNoise;
    so.flatTiming = o.flatTiming;
    so.logToStderr = o.log;
    return so;
}

emu::RecordOptions recordOptions(const Options& o) {
    emu::RecordOptions r;
    r.frameDir = o.recordDir;
    r.frameRate = o.recordRate;
    r.gif = o.gif;
    r.consoleFile = o.consoleFile;
    r.audioFile = o.audioFile;
    return r;
}

}  // namespace sim
