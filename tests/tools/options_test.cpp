// album-pack's command line: what it accepts and the message for what it
// does not.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pack {
namespace {

// Runs the command-line parser on argument lists built in memory and checks the outcome. Each test
// hands its words to one helper, which returns the verdict, the settings and the error text
// together. One test compares settings field by field, given and defaulted; the other walks a
// table of lines that must fail and looks for the reason in the message.
struct Parsed {
    bool ok;
    Options options;
    std::string error;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "album-pack");
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so the program name has to go in first: an
    // insertion after this loop could move the strings and leave the pointers dangling.
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    bool help = false;
    p.ok = parseOptions(static_cast<int>(argv.size()), argv.data(), p.options, help, p.error);
    return p;
}

TEST(AlbumPackOptions, SettingsAreTakenAsGiven) {
    const Parsed p = parse({"a.jpg", "dir", "--fill", "--dither", "atkinson", "--strength", "0.5", "--repeat",
                            "--no-recurse", "--music", "m.flac", "--gdb-remote", "board.local:2331", "-o", "out"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.photos, (std::vector<std::string>{"a.jpg", "dir"}));
    EXPECT_EQ(p.options.framing, Framing::Fill);
    EXPECT_EQ(p.options.dither, Dither::Atkinson);
    // An exact comparison works here because 0.5 has an exact binary form.
    EXPECT_EQ(p.options.strength, 0.5);
    EXPECT_TRUE(p.options.repeat);
    EXPECT_FALSE(p.options.recurse);
    EXPECT_EQ(p.options.music, "m.flac");
    EXPECT_EQ(p.options.gdbRemote, "board.local:2331");
    EXPECT_EQ(p.options.output, "out");

    // With just a photo and an output folder, the fields checked below show their defaults.
    const Parsed d = parse({"a.jpg", "-o", "out"});
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.options.framing, Framing::Fit);
    EXPECT_EQ(d.options.dither, Dither::FloydSteinberg);
    EXPECT_EQ(d.options.strength, 1.0);
    EXPECT_EQ(d.options.gdbRemote, "localhost:3333");
    EXPECT_TRUE(d.options.recurse);
}

TEST(AlbumPackOptions, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message, enough to tell which rule refused the line.
        const char* error;
    };
    // Some values are nearly right: "0.5x" starts with a valid number, and 70000 is above 65535,
    // the highest port.
    const std::vector<Case> cases = {
        {{"a.jpg"}, "no output folder given"},
        {{"-o", "out"}, "no photos given"},
        {{"a.jpg", "-o"}, "-o needs a value"},
        {{"a.jpg", "-o", "out", "--dither", "random"}, "--dither takes fs, atkinson, ordered or none, not 'random'"},
        {{"a.jpg", "-o", "out", "--strength", "2"}, "--strength takes a number from 0 to 1"},
        {{"a.jpg", "-o", "out", "--strength", "0.5x"}, "--strength takes a number from 0 to 1"},
        {{"a.jpg", "-o", "out", "--music", "m.wav", "--no-music"}, "exclude each other"},
        {{"a.jpg", "-o", "out", "--sharpen"}, "unknown option --sharpen"},
        {{"--check", "dir", "a.jpg"}, "--check takes only the album folder"},
        // The server's address goes into the GDB script: no other command may ride on it.
        {{"a.jpg", "-o", "out", "--gdb-remote", "localhost:3333\nshell id"}, "--gdb-remote takes HOST:PORT"},
        {{"a.jpg", "-o", "out", "--gdb-remote", "| openocd"}, "--gdb-remote takes HOST:PORT"},
        {{"a.jpg", "-o", "out", "--gdb-remote", "localhost:70000"}, "--gdb-remote takes HOST:PORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok);
        // A substring search, so wording around the reason can change without breaking the test.
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

}  // namespace
}  // namespace pack
