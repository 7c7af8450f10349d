// album-sim's command line: what it accepts and the message for what it
// does not.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

// What one parse gave: the tests read the options where ok is true and the error text where it is
// false.
struct Parsed {
    bool ok;
    Options options;
    std::string error;
};

// Takes the arguments by value, so the program name can be put in front without touching the
// caller's list. Unlike the argv of main, the array has no null pointer after its last element, so
// parseOptions has to go by the count.
Parsed parse(std::vector<const char*> args) {
    // The parser gets a command line as main would, with the program name at index 0: {"--gdb"}
    // arrives as two arguments, and an empty list as one.
    args.insert(args.begin(), "album-sim");
    Parsed p;
    p.ok = parseOptions(static_cast<int>(args.size()), args.data(), p.options, p.error);
    return p;
}

// The values in the long command line differ from the defaults checked at the end (scale 3 against
// 2, speed 0.5 against 1), so a setting that was dropped would show.
TEST(AlbumSimOptions, SettingsAreTakenAsGiven) {
    const Parsed p = parse({"--headless",
                            "--for",
                            "2.5",
                            "--record",
                            "frames",
                            "--record-rate",
                            "4",
                            "--gif",
                            "a.gif",
                            "--console",
                            "c.txt",
                            "--audio-out",
                            "a.wav",
                            "--audio-out-normalize",
                            "--elf",
                            "x.elf",
                            "--album",
                            "al",
                            "--scale",
                            "3",
                            "--speed",
                            "0.5",
                            "--no-bounce",
                            "--touch-noise",
                            "7",
                            "--gdb",
                            "0",
                            "--gdb-host",
                            "0.0.0.0",
                            "--gdb-wait",
                            "--bare-board",
                            "--no-auto-calibrate",
                            "--log",
                            "--mute"});
    ASSERT_TRUE(p.ok) << p.error;
    const Options& o = p.options;
    EXPECT_TRUE(o.headless);
    // 2.5 and 0.5 have exact binary forms, so plain equality is enough for these doubles.
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.recordDir, "frames");
    EXPECT_EQ(o.recordRate, 4);
    EXPECT_EQ(o.gif, "a.gif");
    EXPECT_EQ(o.consoleFile, "c.txt");
    EXPECT_EQ(o.audioFile, "a.wav");
    EXPECT_TRUE(o.audioNormalize);
    EXPECT_EQ(o.elf, "x.elf");
    EXPECT_EQ(o.album, "al");
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.speed, 0.5);
    EXPECT_EQ(o.bounce, false);
    EXPECT_EQ(o.touchNoise, 7);
    // Port 0 is the low end of the accepted range, not a missing value.
    EXPECT_EQ(o.gdbPort, 0);
    EXPECT_EQ(o.gdbHost, "0.0.0.0");
    EXPECT_TRUE(o.gdbWait);
    EXPECT_TRUE(o.bareBoard);
    EXPECT_EQ(o.autoCalibrate, false);
    EXPECT_TRUE(o.log);
    EXPECT_TRUE(o.mute);
    EXPECT_FALSE(o.help);

    // Parsed on its own because --record-script is refused together with --headless, which the
    // command line above has, or with --script.
    const Parsed w = parse({"--record-script", "r.txt"});
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.options.recordScript, "r.txt");

    // The positive forms of the two switches turned off above. Asking for help is no error: the
    // parse succeeds and the other options are still taken.
    const Parsed s = parse({"--script", "s.txt", "--bounce", "--auto-calibrate", "-h"});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.options.script, "s.txt");
    EXPECT_EQ(s.options.bounce, true);
    EXPECT_EQ(s.options.autoCalibrate, true);
    EXPECT_TRUE(s.options.help);

    const Parsed d = parse({});
    ASSERT_TRUE(d.ok);
    // The optional holds no value, which is not the same as a run of zero seconds; --for 0 is
    // refused.
    EXPECT_FALSE(d.options.seconds);
    EXPECT_FALSE(d.options.bounce);
    EXPECT_FALSE(d.options.gdbPort);
    EXPECT_EQ(d.options.scale, 2);
    EXPECT_EQ(d.options.speed, 1);
    EXPECT_EQ(d.options.gdbHost, "127.0.0.1");
}

// Each message is compared whole, so a change to its wording or to a range it names has to be made
// here too.
TEST(AlbumSimOptions, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Values sit at or just past a limit (scale 9, port 65536) or are not wholly a number of the
    // kind asked for ("2s", "2.5" as a scale). A bad value is reported ahead of a missing
    // companion option: rate 2000 without --record gets the range message, while rate 5, which is
    // in range, gets the one about --record.
    const std::vector<Case> cases = {
        {{"--script"}, "--script needs a script file"},
        {{"--for", "0"}, "--for needs a positive number of virtual seconds"},
        {{"--for", "2s"}, "--for needs a positive number of virtual seconds"},
        {{"--record-rate", "2000"}, "--record-rate needs a rate in pictures per virtual second (0.01 to 1000)"},
        {{"--scale", "2.5"}, "--scale needs a whole scale from 1 to 8"},
        {{"--scale", "9"}, "--scale needs a whole scale from 1 to 8"},
        {{"--speed", "inf"}, "--speed needs a speed from 0.01 to 1000"},
        {{"--touch-noise", "-1"}, "--touch-noise needs a whole amplitude from 0 to 100"},
        {{"--gdb", "65536"}, "--gdb needs a TCP port from 0 to 65535"},
        {{"--gdb"}, "--gdb needs a TCP port from 0 to 65535"},
        {{"--window"}, "unknown option '--window'"},
        {{"--record-rate", "5"}, "--record-rate needs --record DIR"},
        {{"--gdb-wait"}, "--gdb-wait and --gdb-host need --gdb PORT"},
        {{"--gdb-host", "::1"}, "--gdb-wait and --gdb-host need --gdb PORT"},
        {{"--bare-board"}, "--bare-board needs --gdb PORT (a debugger loads the board)"},
        {{"--audio-out-normalize"}, "--audio-out-normalize needs --audio-out FILE"},
        {{"--record-script"}, "--record-script needs a script file to write"},
        {{"--record-script", "r.txt", "--headless"},
         "--record-script records what a person does in the window (not with --headless or --script)"},
        {{"--record-script", "r.txt", "--script", "s.txt"},
         "--record-script records what a person does in the window (not with --headless or --script)"},
    };
    // The checks don't stop the loop, so one run shows every case that fails. The expected message
    // labels a command line that was wrongly accepted.
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

}  // namespace
}  // namespace sim
