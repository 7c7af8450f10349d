// album-sim without a window: a bad script is reported before the run
// starts, a failed expectation after it, both with the file and line, and
// the run ends with a summary; a script without commands ends the run at
// once, or after --for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "harness/recorders.h"
#include "headless.h"
#include "interruption.h"
#include "support/scratch_dir.h"

namespace sim {
namespace {

// The last line of what was written to `f`.
std::string lastLine(FILE* f) {
    std::rewind(f);
    std::string s;
    for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

TEST(Headless, ReportsScriptErrorsBeforeStartingAndFailuresAfter) {
    const tests::ScratchDir scratch;
    auto path = [&](const std::string& name) { return scratch.path(name); };
    std::ofstream(path("bad.txt")) << "wait 1\ntouch 1\n";
    std::ofstream(path("good.txt")) << "expect digit 1 within 1\nexpect digit 0\n";
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    auto errText = [&] {
        std::rewind(err);
        char buf[512] = {};
        std::size_t n = std::fread(buf, 1, sizeof buf - 1, err);
        return std::string(buf, n);
    };
    Options o;
    o.headless = true;
    o.elf = ALBUM_DIGIT_COUNTER_ELF;
    o.album = "";
    o.script = path("bad.txt");
    EXPECT_EQ(runHeadless(o, out, err), 1);
    EXPECT_EQ(errText(), "album-sim: " + path("bad.txt") + ":2: missing y\n");
    o.script = path("good.txt");
    err = std::freopen(nullptr, "w+", err);
    out = std::freopen(nullptr, "w+", out);
    EXPECT_EQ(runHeadless(o, out, err), 1);
    // The failure says when it came; the summary, the run's last line, what held.
    const std::string failure = errText();
    EXPECT_EQ(failure.rfind("album-sim: at 0.2", 0), 0u) << failure;
    EXPECT_NE(failure.find(" s: " + path("good.txt") + ":2: expected the digit to show 0; it shows '1'\n"),
              std::string::npos)
        << failure;
    const std::string summary = lastLine(out);
    EXPECT_EQ(summary.rfind("album-sim: " + path("good.txt") + " failed at 0.2", 0), 0u) << summary;
    EXPECT_NE(summary.find(" s of virtual time, 1 expectation held"), std::string::npos) << summary;

    std::ofstream(path("pass.txt")) << "expect digit 1 within 1\nwait 0.1\nexpect digit 1\n";
    o.script = path("pass.txt");
    err = std::freopen(nullptr, "w+", err);
    out = std::freopen(nullptr, "w+", out);
    EXPECT_EQ(runHeadless(o, out, err), 0);
    EXPECT_EQ(errText(), "");
    EXPECT_EQ(lastLine(out).rfind("album-sim: " + path("pass.txt") + " passed at 0.3", 0), 0u) << lastLine(out);
    EXPECT_NE(lastLine(out).find(" s of virtual time, 2 expectations held"), std::string::npos) << lastLine(out);
    std::fclose(out);
    std::fclose(err);
}

// The time of the last board-state line of a run's output.
double lastStateTime(const std::string& out) {
    // The last "[" opens the last state line, and stod reads the number after it up to the first
    // character that cannot belong to it. Output without a bracket gives -1, which no real time
    // can be.
    auto at = out.rfind("[");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 1));
}

TEST(Headless, AScriptWithoutCommandsEndsAtOnceOrAfterForAndADirectoryIsNoScript) {
    const tests::ScratchDir scratch;
    std::ofstream(scratch.path("empty.txt")) << "";
    std::ofstream(scratch.path("comments.txt")) << "# nothing to do\n\n   # still nothing\n";
    struct Case {
        std::string script;
        std::optional<double> seconds;
        int status;
        std::string error;
        // The last state must lie in [lastState, lastState + 0.2): for 0.4 that is 0.4 up to but
        // not including 0.6 s. The directory's -1 matches only output with no state line, as -1
        // lies in [-1, -0.8).
        double lastState;  // seconds, at least
    };
    const Case cases[] = {
        {scratch.path("empty.txt"), std::nullopt, 0, "", 0},
        {scratch.path("comments.txt"), std::nullopt, 0, "", 0},
        {scratch.path("empty.txt"), 0.5, 0, "", 0.4},
        {scratch.dir().string(), std::nullopt, 1,
         "album-sim: " + scratch.dir().string() + ": is a directory, not a file\n", -1},
    };
    for (const Case& c : cases) {
        Options o;
        o.headless = true;
        o.elf = ALBUM_DIGIT_COUNTER_ELF;
        o.album = "";
        o.script = c.script;
        o.seconds = c.seconds;
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        EXPECT_EQ(runHeadless(o, out, err), c.status) << c.script;
        // Keeps fgetc's result in an int, so that a 0xff byte is not taken for EOF.
        auto text = [](FILE* f) {
            std::rewind(f);
            std::string s;
            for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
            return s;
        };
        EXPECT_EQ(text(err), c.error) << c.script;
        const double last = lastStateTime(text(out));
        EXPECT_GE(last, c.lastState) << c.script;
        EXPECT_LT(last, c.lastState + 0.2) << c.script;
        std::fclose(out);
        std::fclose(err);
    }
}

TEST(Headless, AFatalEndOfTheFirmwareIsReportedOnStderrAndFailsTheRun) {
    Options o;
    o.headless = true;
    o.elf = ALBUM_DIGIT_COUNTER_ELF;  // comes to E at its 15th step (3.1 s), as the album after a failed check
    o.album = "";
    // Runs past the E at 3.1 s, so the failure comes from the firmware's end and not from the time
    // limit.
    o.seconds = 3.5;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(runHeadless(o, out, err), 1);
    std::rewind(err);
    char text[256] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, err);
    const std::string reported(text, n);
    // rfind with position 0 tests for a prefix. Only the whole second is fixed here, and the pc's
    // value is left open below, so small timing or address changes do not break the test.
    EXPECT_EQ(reported.rfind("album-sim: at 3.", 0), 0u) << reported;
    EXPECT_NE(reported.find(": E on the digit (a check failed) (pc 0x"), std::string::npos) << reported;
    std::fclose(out);
    std::fclose(err);
}

// The whole of what a stream received.
std::string textOf(FILE* f) {
    std::rewind(f);
    std::string s;
    for (int ch; (ch = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(ch));
    return s;
}

// A guest error fails the run however it is driven, and is said once.
TEST(Headless, TheStrictBoardsVerdictIsTheSameForATimedAndAScriptedRun) {
    const tests::ScratchDir scratch;
    const std::string script = scratch.path("wait.txt");
    std::ofstream(script) << "wait 0.5\n";
    const std::string fault = "the strict board: [guest error] seven-segment latch: read of the write-only latch";
    for (bool scripted : {false, true}) {
        Options o;
        o.headless = true;
        o.elf = ALBUM_GUEST_ERROR_ELF;
        o.album = "";
        if (scripted)
            o.script = script;
        else
            o.seconds = 0.5;
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        EXPECT_EQ(runHeadless(o, out, err), 1) << scripted;
        const std::string reported = textOf(err);
        EXPECT_EQ(reported.rfind("album-sim: at 0.", 0), 0u) << reported;  // its virtual time first
        if (scripted) {
            EXPECT_NE(reported.find(" s: " + script + ":1: "), std::string::npos) << reported;
        }
        EXPECT_NE(reported.find(fault), std::string::npos) << reported;
        EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
        std::fclose(out);
        std::fclose(err);
    }
}

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Ctrl-C or SIGTERM in the middle of a long run with every recording: the
// run ends as at its end, the GIF with its trailer, the WAV with its sizes,
// the last PNG whole, and album-sim says it was interrupted.
TEST(Headless, ASignalFinishesEveryRecordingAndSaysTheRunWasInterrupted) {
    for (int signal : {SIGINT, SIGTERM}) {
        const tests::ScratchDir scratch;
        Options o;
        o.headless = true;
        o.seconds = 3600;  // the album with its music, far longer than the test waits
        o.gif = scratch.path("run.gif");
        o.audioFile = scratch.path("run.wav");
        o.recordDir = scratch.path("frames");
        o.recordRate = 2;
        // Once the music has filled some of the WAV file, the signal.
        std::thread sender([&] {
            for (int i = 0; i < 6000; ++i) {
                std::error_code ec;
                if (std::filesystem::file_size(o.audioFile, ec) > 256 * 1024 && !ec) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            kill(getpid(), signal);
        });
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        const int status = runHeadless(o, out, err);
        sender.join();
        EXPECT_EQ(status, 128 + signal);
        const std::string reported = textOf(err);
        EXPECT_EQ(reported.rfind("album-sim: interrupted by " + Interruption::name(signal) + " at ", 0), 0u)
            << reported;
        EXPECT_NE(reported.find(" s of virtual time; the recordings are finished\n"), std::string::npos) << reported;

        const std::vector<std::uint8_t> gif = bytesOf(o.gif);
        ASSERT_GT(gif.size(), 16u);
        EXPECT_EQ(gif.back(), 0x3b) << "the GIF's trailer";
        const std::vector<std::uint8_t> wav = bytesOf(o.audioFile);
        ASSERT_GT(wav.size(), 256u * 1024);
        EXPECT_EQ(le32(wav, 40), wav.size() - 44) << "the WAV's data size";
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        std::vector<std::filesystem::path> frames;
        for (const auto& f : std::filesystem::directory_iterator(o.recordDir)) frames.push_back(f.path());
        ASSERT_FALSE(frames.empty());
        std::sort(frames.begin(), frames.end());
        EXPECT_NO_THROW(emu::readLcdPng(frames.back().string())) << frames.back();
        std::fclose(out);
        std::fclose(err);
    }
}

// A recorder that cannot write is reported, whether it fails during the
// run or only when it is finished, and fails the run.
TEST(Headless, ARecorderOnAFullDiskFailsTheRunWithItsReason) {
    const std::pair<void (*)(Options&), std::string> cases[] = {
        {[](Options& o) { o.audioFile = "/dev/full"; }, "/dev/full: cannot write the audio (No space left on device)"},
        {[](Options& o) { o.gif = "/dev/full"; }, "/dev/full: cannot write the GIF (No space left on device)"},
        {[](Options& o) { o.consoleFile = "/dev/full"; }, ""},  // the counter prints nothing: nothing lost
    };
    for (const auto& [set, failure] : cases) {
        Options o;
        o.headless = true;
        o.elf = ALBUM_DIGIT_COUNTER_ELF;
        o.album = "";
        o.seconds = 0.5;
        set(o);
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        EXPECT_EQ(runHeadless(o, out, err), failure.empty() ? 0 : 1) << failure;
        const std::string reported = textOf(err);
        if (failure.empty()) {
            EXPECT_EQ(reported, "");
        } else {
            EXPECT_EQ(reported.rfind("album-sim: at ", 0), 0u) << reported;  // at the virtual time it came
            EXPECT_TRUE(reported.ends_with(" s: " + failure + "\n")) << reported;
        }
        std::fclose(out);
        std::fclose(err);
    }
}

// A FIFO with no writer as the firmware or the script is refused before it
// is opened for reading (an open would wait for a writer for ever).
TEST(Headless, AFifoAsTheFirmwareOrTheScriptIsRefused) {
    const tests::ScratchDir scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool asScript : {false, true}) {
        Options o;
        o.headless = true;
        o.elf = asScript ? ALBUM_DIGIT_COUNTER_ELF : fifo;
        o.album = "";
        o.script = asScript ? fifo : "";
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        EXPECT_EQ(runHeadless(o, out, err), 1);
        const std::string reported = textOf(err);
        EXPECT_NE(reported.find(fifo + ": is not a regular file (a FIFO)"), std::string::npos) << reported;
        std::fclose(out);
        std::fclose(err);
    }
}

}  // namespace
}  // namespace sim
