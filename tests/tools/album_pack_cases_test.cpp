// album-pack as a person runs it: small sets of files made in the test, a
// command line, and the exit code and messages expected, one case a line
// of the table.  Paths are relative to the case's own folder, as a person
// types them, so the messages are compared whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "pack_fixtures.h"

namespace pack {
namespace {

using namespace pack::test;

// Runs the album-pack program as a child process on small sets of files and compares its exit code
// and stderr with a table. For each case a function makes the files in a fresh folder, albumPack()
// starts the program with that folder as its working folder, and what it said is read back once it
// has ended. The expected lines are matched in order by their beginnings, and a line too many
// fails the case as well. A run that is meant to fail must also leave no converted photo in the
// output folder.
struct PackRun {
    int code;          // the exit code; -1 when it had to be stopped
    std::string said;  // what it said on stderr
};

// Runs album-pack with `args` in `dir`, stopped after 20 s (a run that
// waits on a FIFO would otherwise never end).
PackRun albumPack(const fs::path& dir, const std::vector<std::string>& args) {
    // A file takes whatever the child writes without the parent having to read meanwhile, as it
    // would with a pipe.
    const std::string saidPath = (dir / ".stderr").string();
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(saidPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 127 is apart from the 0 and 1 the table expects, so a failed start cannot pass for a
        // result. _exit leaves the copied test process without running its exit handlers or
        // flushing its buffers a second time.
        if (err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(err, STDERR_FILENO);
        // execv wants an array of mutable pointers, with the program itself first and a null
        // pointer last. The pointers into args stay valid because args outlives the call.
        std::vector<char*> argv = {const_cast<char*>(ALBUM_PACK_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ALBUM_PACK_PROGRAM, argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    int status = 0;
    // A steady clock, so that setting the system's time cannot shorten or stretch the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, waitpid gives 0 while the child still runs; once it has ended, the same call
    // collects its status.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be ignored, so this wait ends; it collects the child before the
            // case's folder is removed.
            waitpid(child, &status, 0);
            return {-1, "stopped after 20 s"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(saidPath);
    std::stringstream text;
    text << in.rdbuf();
    // A child ended by a signal also gives -1, but with its own stderr instead of the text about
    // the 20 s.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// Exactly the screen's size, so it brings no warning about enlarging into the expected lines.
const Picture kPhoto = picture(320, 240, [](int x, int y) { return static_cast<std::uint8_t>((x ^ y) & 0xff); });

void photo(const fs::path& p) { writeBytes(p, png(kPhoto)); }

// Makes `name`, the first half of `whole`.
std::function<void(const fs::path&)> firstHalf(std::vector<std::uint8_t> whole, const char* name) {
    // The copy is cut once and kept in the returned function. Only the pointer of `name` is kept,
    // so it must outlive the function, as a string literal does.
    whole.resize(whole.size() / 2);
    return [whole, name](const fs::path& d) { writeBytes(d / name, whole); };
}

// Stereo at 44100 Hz with the same value in both channels: 10 s gives 441000 frames, or 882000
// floats. The rate is fixed here, so wav() has to be given the same one.
std::vector<float> tone(double seconds) {
    std::vector<float> s;
    for (int i = 0; i < static_cast<int>(44100 * seconds); ++i)
        s.insert(s.end(), 2, static_cast<float>(0.3 * std::sin(i * 0.05)));
    return s;
}

TEST(AlbumPackCases, EachSetOfFilesGivesItsExitCodeAndMessages) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> files;  // made in the case's folder
        std::vector<std::string> args;
        int code;
        // An empty list means that nothing at all may be said on stderr, even when the exit code
        // is 1.
        std::vector<std::string> lines;  // the lines said on stderr, in order (a prefix of each)
    };
    const std::vector<Case> cases = {
        {"a missing photo",
         [](const fs::path&) {},
         {"gone.jpg", "--repeat", "-o", "out"},
         1,
         {"album-pack: gone.jpg: no such file or folder"}},
        {"a missing music file, said as a missing photo is",
         [](const fs::path& d) { photo(d / "p.png"); },
         {"p.png", "--repeat", "--music", "song.flac", "-o", "out"},
         1,
         {"album-pack: song.flac: no such file or folder"}},
        {"a missing music file, said before a photo is decoded",
         firstHalf(bmp(kPhoto), "half.bmp"),
         {"half.bmp", "--repeat", "--music", "song.flac", "-o", "out"},
         1,
         {"album-pack: song.flac: no such file or folder"}},
        {"an output folder of the person's, said before a photo is decoded",
         [](const fs::path& d) {
             // The photo is broken on purpose: were it decoded first, the message would be about
             // corrupt BMP data and not about the folder.
             firstHalf(bmp(kPhoto), "half.bmp")(d);
             fs::create_directory(d / "out");
             writeBytes(d / "out" / "letter.txt", {'h', 'i'});
         },
         {"half.bmp", "--repeat", "-o", "out"},
         1,
         {"album-pack: out: holds letter.txt, which album-pack did not write"}},
        {"a FIFO as a photo",
         [](const fs::path& d) { mkfifo((d / "p.jpg").c_str(), 0600); },
         {"p.jpg", "--repeat", "-o", "out"},
         1,
         {"album-pack: p.jpg: not a regular file (a pipe, device or socket)"}},
        {"a FIFO as the music",
         [](const fs::path& d) {
             photo(d / "p.png");
             mkfifo((d / "song.wav").c_str(), 0600);
         },
         {"p.png", "--repeat", "--music", "song.wav", "-o", "out"},
         1,
         {"album-pack: song.wav: not a regular file (a pipe, device or socket)"}},
        {"a BMP cut in half",
         firstHalf(bmp(kPhoto), "half.bmp"),
         {"half.bmp", "--repeat", "-o", "out"},
         1,
         {"album-pack: half.bmp: corrupt BMP data: cut short: it ends before the rows its header gives"}},
        {"a GIF cut in half",
         firstHalf(gif(kPhoto), "half.gif"),
         {"half.gif", "--repeat", "-o", "out"},
         1,
         {"album-pack: half.gif: corrupt GIF data: cut short: it ends before the end of its first image"}},
        {"a GIF of no width",
         [](const fs::path& d) { writeBytes(d / "empty.gif", gif(picture(0, 5, [](int, int) { return 0; }))); },
         {"empty.gif", "--repeat", "-o", "out"},
         1,
         {"album-pack: empty.gif: corrupt or unsupported GIF data (0 x 5 pixels is no picture)"}},
        {"a tiny photo",
         [](const fs::path& d) { writeBytes(d / "tiny.png", png(picture(10, 10, [](int, int) { return 99; }))); },
         {"tiny.png", "--repeat", "--no-music", "-o", "out"},
         0,
         {"album-pack: warning: tiny.png: 10 x 10 pixels, enlarged 24.0 times to fit the screen's 320 x 240",
          "album-pack: wrote out"}},
        {"music longer than the board holds",
         [](const fs::path& d) {
             photo(d / "p.png");
             // At 31250 stereo frames of 4 bytes a second, the 8.09 s in the warning come to about
             // 1.01 million bytes; 10 s would need 1.25 million.
             wav(d / "song.wav", 44100, 2, tone(10));
         },
         {"p.png", "--repeat", "--music", "song.wav", "-o", "out"},
         0,
         {"album-pack: warning: song.wav: the music lasts 10.00 s, but the board's memory holds 8.09 s",
          "album-pack: wrote out"}},
        {"a folder tree",
         [](const fs::path& d) {
             // create_directories also makes pics/2024, which holds no photo itself and so is not
             // among the 3 folders counted. The hidden .d.png is not counted either.
             for (const char* f : {"pics/2023", "pics/2024/summer"}) fs::create_directories(d / f);
             for (const char* f : {"pics/a.png", "pics/2023/b.png", "pics/2024/summer/c.png", "pics/.d.png"})
                 photo(d / f);
         },
         {"pics", "--repeat", "--no-music", "-o", "out"},
         0,
         {"album-pack: pics: 3 photos in 3 folders (1 in 2023, 1 in 2024/summer, 1 in .)", "album-pack: wrote out"}},
        {"-o naming a folder of the person's with a manifest.txt",
         [](const fs::path& d) {
             photo(d / "p.png");
             fs::create_directory(d / "out");
             // The file has the right name but the wrong first line, so the name alone must not
             // make the folder replaceable.
             writeBytes(d / "out" / "manifest.txt", {'m', 'i', 'n', 'e', '\n'});
         },
         {"p.png", "--repeat", "--no-music", "-o", "out"},
         1,
         {"album-pack: out: is not an album folder that album-pack wrote (its manifest.txt does not begin "
          "\"album-pack manifest\"); choose another folder, or move it away"}},
        {"-o naming the folder with a slash after it",
         [](const fs::path& d) { photo(d / "p.png"); },
         {"p.png", "--repeat", "--no-music", "-o", "out/"},
         0,
         {"album-pack: wrote out/"}},
        {"--check on a link that loops",
         [](const fs::path& d) { fs::create_symlink("loop", d / "loop"); },
         {"--check", "loop"},
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so an `out` left by one case cannot change the next.
        tests::ScratchDir dir;
        c.files(dir.dir());
        const PackRun run = albumPack(dir.dir(), c.args);
        EXPECT_EQ(run.code, c.code) << run.said;
        std::istringstream said(run.said);
        std::string line;
        for (const std::string& expected : c.lines) {
            // A missing line ends the whole test, so the cases after it do not run.
            ASSERT_TRUE(std::getline(said, line)) << "missing: " << expected << "\n" << run.said;
            EXPECT_EQ(line.substr(0, expected.size()), expected) << run.said;
        }
        EXPECT_FALSE(std::getline(said, line)) << "more: " << line;
        if (c.code != 0) {
            // Only the photo is looked for, because some cases make `out` themselves.
            EXPECT_FALSE(fs::exists(dir.dir() / "out" / "photo00.bmp"));
        }
    }
}

}  // namespace
}  // namespace pack
