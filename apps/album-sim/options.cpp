/*
 * Turns the command line into an Options and derives from it the settings of the session and the
 * recorders. parseOptions() looks each word up in kFlags, whose entries read and check their own
 * value, and then checks the combinations once all flags are in. sessionOptions(), recordOptions()
 * and replayOptions() read the finished Options. Defaults that depend on window or headless are
 * settled in sessionOptions(), from fields that stay empty until a flag sets them.
 */
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>

namespace sim {

namespace {

// `text` read whole as a number from `lo` to `hi`.
std::optional<double> number(const char* text, double lo, double hi) {
    // A null text is a flag that came last on the line; it fails here like any other bad value.
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Four ways to fail: nothing numeric at the start (an empty text too), something left over as
    // in "2x", no finite value, or out of range. strtod accepts "nan" and "inf", and a NaN would
    // pass both range comparisons, so the isfinite test is needed.
    if (end == text || *end || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

// Reads through number(), so "2.0" and "1e1" count as 2 and 10 while "2.5" is refused. The limits
// are ints, so the cast back always fits.
std::optional<int> whole(const char* text, int lo, int hi) {
    const std::optional<double> v = number(text, lo, hi);
    if (!v || *v != std::floor(*v)) return std::nullopt;
    return static_cast<int>(*v);
}

// One flag of the command line: its name, what its value must be (none for
// a switch), and how it fills the options; false when `value` is not what
// the flag needs (it is null when the flag came last).  A new option is a
// field of Options, a line here and a line of usage().
struct Flag {
    std::string_view name;
    // Has two uses: non-null makes parseOptions() take the next word as the value, and the text
    // completes the message "... needs ...". An entry with null here must therefore have an
    // `apply` that cannot fail.
    const char* needs;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    bool (*apply)(Options& o, const char* value);
};

// Sets a text field from a value that is there.
bool text(std::string& field, const char* value) {
    // Only a missing value is refused; an empty one is stored as it is.
    if (!value) return false;
    field = value;
    return true;
}

// Sets a switch's field.
template <typename T, typename V>
bool put(T& field, V value) {
    // Returns true so that a switch's entry in the table is a single expression.
    field = value;
    return true;
}

// Sets a field (a number, or an optional one) from a value that is a
// number as the flag needs.
template <typename Field, typename T>
bool set(Field& field, std::optional<T> value) {
    // A refused value leaves the field as it was. The field may be a plain number or an optional
    // one, as the assignment works for both.
    if (value) field = *value;
    return value.has_value();
}

// Names are matched whole, so "--gif=FILE" is unknown. The ranges stand twice, in the text for the
// user and in the call that checks them, and have to be changed together. The upper limit of --for
// matters beyond this table: the headless run multiplies the seconds by 1e12, and 1e6 seconds
// become 1e18, which is still below UINT64_MAX.
const Flag kFlags[] = {
    {"--help", nullptr, [](Options& o, const char*) { return put(o.help, true); }},
    {"-h", nullptr, [](Options& o, const char*) { return put(o.help, true); }},
    {"--headless", nullptr, [](Options& o, const char*) { return put(o.headless, true); }},
    {"--mute", nullptr, [](Options& o, const char*) { return put(o.mute, true); }},
    {"--log", nullptr, [](Options& o, const char*) { return put(o.log, true); }},
    {"--flat-timing", nullptr, [](Options& o, const char*) { return put(o.flatTiming, true); }},
    {"--gdb-wait", nullptr, [](Options& o, const char*) { return put(o.gdbWait, true); }},
    {"--bare-board", nullptr, [](Options& o, const char*) { return put(o.bareBoard, true); }},
    {"--audio-out-normalize", nullptr, [](Options& o, const char*) { return put(o.audioNormalize, true); }},
    {"--bounce", nullptr, [](Options& o, const char*) { return put(o.bounce, true); }},
    {"--no-bounce", nullptr, [](Options& o, const char*) { return put(o.bounce, false); }},
    {"--auto-calibrate", nullptr, [](Options& o, const char*) { return put(o.autoCalibrate, true); }},
    {"--no-auto-calibrate", nullptr, [](Options& o, const char*) { return put(o.autoCalibrate, false); }},
    {"--audio-out", "a WAV file", [](Options& o, const char* v) { return text(o.audioFile, v); }},
    {"--record-script", "a script file to write", [](Options& o, const char* v) { return text(o.recordScript, v); }},
    {"--script", "a script file", [](Options& o, const char* v) { return text(o.script, v); }},
    {"--record", "a directory", [](Options& o, const char* v) { return text(o.recordDir, v); }},
    {"--gif", "a file", [](Options& o, const char* v) { return text(o.gif, v); }},
    {"--console", "a file", [](Options& o, const char* v) { return text(o.consoleFile, v); }},
    {"--elf", "a firmware ELF file", [](Options& o, const char* v) { return text(o.elf, v); }},
    {"--album", "an album directory", [](Options& o, const char* v) { return text(o.album, v); }},
    {"--gdb-host", "an address to listen on", [](Options& o, const char* v) { return text(o.gdbHost, v); }},
    {"--for", "a positive number of virtual seconds",
     [](Options& o, const char* v) { return set(o.seconds, number(v, 1e-6, 1e6)); }},
    {"--record-rate", "a rate in pictures per virtual second (0.01 to 1000)",
     [](Options& o, const char* v) { return set(o.recordRate, number(v, 0.01, 1000)); }},
    {"--speed", "a speed from 0.01 to 1000",
     [](Options& o, const char* v) { return set(o.speed, number(v, 0.01, 1000)); }},
    {"--scale", "a whole scale from 1 to 8", [](Options& o, const char* v) { return set(o.scale, whole(v, 1, 8)); }},
    {"--touch-noise", "a whole amplitude from 0 to 100",
     [](Options& o, const char* v) { return set(o.touchNoise, whole(v, 0, 100)); }},
    {"--gdb", "a TCP port from 0 to 65535",
     [](Options& o, const char* v) { return set(o.gdbPort, whole(v, 0, 65535)); }},
};

// The options that need another, or exclude one: the message, or none.
const char* badCombination(const Options& o) {
    // A rate above 0 means the flag was given, since the table accepts nothing below 0.01.
    if (o.recordRate > 0 && o.recordDir.empty()) return "--record-rate needs --record DIR";
    // The host counts as given when it differs from this literal, so the literal must equal the
    // field's default; otherwise every run without --gdb would be refused. The port is tested for
    // being there, not for its value, because 0 is a valid port here.
    if (!o.gdbPort && (o.gdbWait || o.gdbHost != "127.0.0.1")) return "--gdb-wait and --gdb-host need --gdb PORT";
    if (o.audioNormalize && o.audioFile.empty()) return "--audio-out-normalize needs --audio-out FILE";
    // The message for --gdb-wait or a changed host comes first if both apply: only the first clash
    // found is reported.
    if (o.bareBoard && !o.gdbPort) return "--bare-board needs --gdb PORT (a debugger loads the board)";
    if (!o.recordScript.empty() && (o.headless || !o.script.empty()))
        return "--record-script records what a person does in the window (not with --headless or --script)";
    return nullptr;
}

}  // namespace

// Flags apply from left to right, so the last of a repeated or opposite pair wins: "--bounce
// --no-bounce" leaves the bounce off. On failure `error` is set and `o` may already hold the flags
// before the bad one, so the caller should not go on with it.
bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const Flag* flag =
            std::find_if(std::begin(kFlags), std::end(kFlags), [&](const Flag& f) { return f.name == a; });
        if (flag == std::end(kFlags)) {
            error = "unknown option '" + std::string(a) + "'";
            return false;
        }
        // The next word is taken whatever it looks like, so "--scale -1" reaches the range check
        // and is answered with what --scale needs. At the end of the line the value stays null,
        // and `apply` refuses it.
        const char* value = flag->needs && i + 1 < argc ? argv[++i] : nullptr;
        if (!flag->apply(o, value)) {
            // `needs` is not null here, because the switches' entries always return true.
            error = std::string(a) + " needs " + flag->needs;
            return false;
        }
    }
    // Checked after the loop so that the order of the flags does not matter: --record-rate may
    // stand before --record.
    if (const char* bad = badCombination(o)) {
        error = bad;
        return false;
    }
    return true;
}

bool gdbHostIsLoopback(const std::string& host) { return host == "localhost" || host.rfind("127.", 0) == 0; }

// Printed to stdout for --help and to stderr after a command line that does not parse. The
// defaults named here are set elsewhere, some of them in sessionOptions(), so a changed default
// needs a changed line here.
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
           "                      stereo at the codec's rate, 31250 Hz for the album), at\n"
           "                      the firmware's volume: -30 dB at the album's default\n"
           "                      volume 32 (the built-in melody peaks at -37 dBFS), so it\n"
           "                      sounds nearly silent\n"
           "  --audio-out-normalize\n"
           "                      scale that file so that its loudest sample is at full\n"
           "                      scale (the emulation is not touched)\n"
           "  --record-script FILE\n"
           "                      window: write what you do (touches, keys, buttons, at\n"
           "                      their virtual times) as a scenario that --headless\n"
           "                      --script FILE replays exactly; S adds a check of the LCD\n"
           "  --mute              window: no sound (it plays through the default audio\n"
           "                      device at 1x speed otherwise)\n"
           "  --elf FILE          run another firmware (default: the built album.elf)\n"
           "  --album DIR         photos, miniatures and music to load (default: the default\n"
           "                      album of photographs, build/default-album)\n"
           "  --scale N           window: LCD scale, 1 to 8 (default 2; less when the\n"
           "                      window would not fit the display)\n"
           "  --speed N           window: virtual seconds per wall second (default 1)\n"
           "  --bounce, --no-bounce\n"
           "                      contact bounce of the push buttons, the keypad and the\n"
           "                      touch panel (default: on in the window, off headless\n"
           "                      and while --record-script records)\n"
           "  --touch-noise N     touch readings vary by up to N ADC codes (default 0)\n"
           "  --flat-timing       every instruction takes 4 cycles (the emulator's first\n"
           "                      timing) instead of the data sheet's\n"
           "  --gdb PORT          serve GDB's remote protocol on TCP PORT of 127.0.0.1\n"
           "                      (0: any free port, printed); docs/gdb.md\n"
           "  --gdb-host HOST     listen on HOST instead (warned: anyone who reaches it\n"
           "                      can read and write the board's memory)\n"
           "  --gdb-wait          hold the firmware at main's entry until GDB continues\n"
           "  --bare-board        with --gdb: stand in for a board behind a JTAG GDB server:\n"
           "                      nothing loaded (neither --elf nor --album), the core held\n"
           "                      at the reset vector, monitor reset/halt/sleep; GDB loads\n"
           "                      it, as album-pack's load.gdb does (docs/gdb.md)\n"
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
           "The status line says what each screen of the album takes next.\n"
           "UART0 output goes to the terminal.\n"
           "\n"
           "examples:\n"
           "  album-sim\n"
           "  album-sim --headless --for 30 --gif album.gif\n"
           "  album-sim --headless --for 20 --audio-out music.wav\n"
           "  album-sim --headless --script scenario.txt --console console.txt\n"
           "  album-sim --headless --gdb 3333 --gdb-wait\n"
           "  album-sim --headless --gdb 3333 --bare-board   then: gdb-multiarch -x my-album/load.gdb\n"
           "  album-sim --record-script bug.txt              then: album-sim --headless --script bug.txt\n";
}

// An explicit --bounce or --no-bounce wins over the default: a plain window bounces, while a
// headless run or a window with --record-script does not.
emu::SessionOptions sessionOptions(const Options& o, bool inWindow) {
    emu::SessionOptions so;
    // A bare board gets neither path, even when --elf or --album was given.
    so.elf = o.bareBoard ? "" : o.elf;
    so.album = o.bareBoard ? "" : o.album;
    // A window whose inputs are recorded bounces as a headless replay does.
    so.contactBounce = o.bounce.value_or(inWindow && o.recordScript.empty()) ? kContactBounce : 0;
    // On by default only without a window, where nobody is there to click the boxes.
    so.autoCalibrate = o.autoCalibrate.value_or(!inWindow);
    so.touchNoise = o.touchNoise;
    so.flatTiming = o.flatTiming;
    so.logToStderr = o.log;
    return so;
}

// Writes the album, firmware, bounce and touch noise as flags where they differ from a plain
// headless run. With the default paths, --bounce and a noise of 3 this gives "--bounce
// --touch-noise 3"; with nothing to say it is empty.
std::string replayOptions(const Options& o) {
    namespace fs = std::filesystem;
    // Compares paths as text after making them absolute from the current directory and folding "."
    // and "..", so a relative spelling of the default still matches. Links are not followed.
    const auto same = [](const std::string& a, const char* b) {
        return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
    };
    std::string s;
    if (!same(o.album, ALBUM_SIM_DEFAULT_ALBUM)) s += " --album " + o.album;
    if (!same(o.elf, ALBUM_DEFAULT_FIRMWARE)) s += " --elf " + o.elf;
    // Off and not given are both left out, because a headless run does not bounce unless told to.
    if (o.bounce.value_or(false)) s += " --bounce";
    if (o.touchNoise) s += " --touch-noise " + std::to_string(o.touchNoise);
    // Every part starts with a space, so the first one is cut; the empty case is kept apart
    // because substr(1) would throw on it.
    return s.empty() ? s : s.substr(1);
}

// Copies the fields one to one. After parseOptions() a rate comes only with a directory, and
// normalizing only with an audio file.
emu::RecordOptions recordOptions(const Options& o) {
    emu::RecordOptions r;
    r.frameDir = o.recordDir;
    r.frameRate = o.recordRate;
    r.gif = o.gif;
    r.consoleFile = o.consoleFile;
    r.audioFile = o.audioFile;
    r.audioNormalize = o.audioNormalize;
    return r;
}

}  // namespace sim
