// Reading text off the LCD with the firmware's font, and the scenario
// expectations built on it: `expect text` and `expect screen`.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "digit_counter.h"
#include "harness/input_schedule.h"
#include "harness/recorders.h"
#include "harness/scenario_runner.h"
#include "harness/screen_text.h"
#include "support/framebuffer.h"
#include "support/scratch_dir.h"

namespace emu {
namespace {

constexpr std::uint32_t kBlack = 0xf;
constexpr std::uint32_t kDarkGray = 0xa;

// Texts drawn by the firmware's own lcd_puts on a white screen: one in the
// middle, one in dark gray, one on the status line whose last cell row falls
// below the screen.
class ScreenTextOfFirmware : public ::testing::Test {
protected:
    ScreenTextOfFirmware() : font(ScreenText::ofFirmware(fw)) {
        fw.call("lcd_clear");
        fw.call("lcd_puts", {21, 40, kBlack, Arg::text("Hola, mundo")});
        fw.call("lcd_puts", {200, 100, kDarkGray, Arg::text("UP")});
        fw.call("lcd_puts", {10, 225, kBlack, Arg::text("CAMBIANDO:")});
        frame = tests::framebuffer(fw);
    }
    Firmware fw;
    ScreenText font;
    LcdFrame frame;
};

TEST_F(ScreenTextOfFirmware, TextIsFoundAtItsPixelOnly) {
    EXPECT_TRUE(font.showsAt(frame, "Hola, mundo", 21, 40));
    EXPECT_TRUE(font.showsAt(frame, "mundo", 21 + 6 * 8, 40));
    EXPECT_TRUE(font.showsAt(frame, "UP", 200, 100));         // any one gray
    EXPECT_TRUE(font.showsAt(frame, "CAMBIANDO:", 10, 225));  // clipped at the bottom
    EXPECT_TRUE(font.showsAt(frame, "   ", 100, 150));        // white cells are spaces
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_FALSE(font.showsAt(frame, "Hola", 21 + dx, 40 + dy)) << dx << " " << dy;
    EXPECT_FALSE(font.showsAt(frame, "Hola, munda", 21, 40));
    EXPECT_EQ(font.find(frame, "mundo"), std::make_pair(21 + 6 * 8, 40));
    EXPECT_EQ(font.find(frame, "CAMBIANDO"), std::make_pair(10, 225));
    EXPECT_FALSE(font.find(frame, "DOWN"));
    EXPECT_EQ(font.find(frame, " mundo"), std::make_pair(21 + 5 * 8, 40));  // the first ink is not the first cell's
    EXPECT_EQ(font.find(frame, "  "), std::make_pair(0, 0));                // no ink at all
}

TEST_F(ScreenTextOfFirmware, LinesListEveryRunOfText) {
    std::vector<std::pair<std::string, std::pair<int, int>>> seen;
    for (const ScreenLine& l : font.lines(frame)) seen.push_back({l.text, {l.x, l.y}});
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::pair<int, int>>>{
                        {"Hola, mundo", {21, 40}}, {"UP", {200, 100}}, {"CAMBIANDO:", {10, 225}}}));
}

// A cell is a character only when its ink is all of one gray and the rest is
// white: a pixel of another gray inside, or a picture behind, is no text.
TEST_F(ScreenTextOfFirmware, CellsWithOtherPixelsAreNoText) {
    LcdFrame speck = frame;
    speck.codes[(40 + 14) * LcdFrame::kWidth + 21 + 7] = 0x5;  // white corner of the 'H' cell
    EXPECT_FALSE(font.showsAt(speck, "H", 21, 40));
    LcdFrame twoGrays = frame;
    for (int i = 0; i < LcdFrame::kWidth * LcdFrame::kHeight; ++i)
        if (twoGrays.codes[i] == kBlack) {
            twoGrays.codes[i] = 0x5;  // the first ink pixel, the top of the 'H'
            break;
        }
    EXPECT_FALSE(font.showsAt(twoGrays, "H", 21, 40));
    EXPECT_TRUE(font.showsAt(twoGrays, "ola", 29, 40));
}

TEST(ScreenTextFont, IsTheFirmwaresTableOfTheRightSize) {
    EXPECT_THROW(ScreenText(std::vector<std::uint8_t>(100)), std::invalid_argument);
    Firmware counter(digitCounterFirmware());  // a program without a font
    EXPECT_THROW(ScreenText::ofFirmware(counter), std::runtime_error);
}

// The expectations of scenarios, on frames the test hands to the session.
class ScreenExpectations : public ::testing::Test {
protected:
    ScreenExpectations() {
        Firmware& fw = session.firmware();
        fw.call("lcd_clear");
        fw.call("lcd_puts", {128, 0, kBlack, Arg::text("Volumen:")});
        fw.call("lcd_puts", {136, 138, kBlack, Arg::text("Salir")});
        menu = tests::framebuffer(fw);
    }
    ScenarioRunner::Status run(const std::string& text) {
        runner.emplace(session, parseScenario(text, "s.txt"));
        return runner->advance(seconds(5));
    }
    Session session;
    LcdFrame menu;
    tests::ScratchDir scratch;
    std::optional<ScenarioRunner> runner;
};

TEST_F(ScreenExpectations, ExpectTextLooksAtTheLcdAndSaysWhatItShows) {
    session.publishFrame(menu);
    EXPECT_EQ(run("expect text \"Salir\"\nexpect text Volumen: at 128 0\nquit"), ScenarioRunner::Status::Quit);
    EXPECT_EQ(run("expect text \"Salir\" at 136 139"), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message(),
              "s.txt:1: expected the screen to show \"Salir\" at 136 139; it shows:\n"
              "  \"Volumen:\" at 128 0\n"
              "  \"Salir\" at 136 138");
    session.publishFrame(LcdFrame{});
    EXPECT_EQ(run("expect text \"Siguiente\""), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message(), "s.txt:1: expected the screen to show \"Siguiente\"; it shows no text");
}

TEST_F(ScreenExpectations, ExpectTextWithinWaitsForTheText) {
    InputSchedule host(session.board());
    host.at(milliseconds(300), [this] { session.publishFrame(menu); });
    EXPECT_EQ(run("expect text Salir within 1\nquit"), ScenarioRunner::Status::Quit);
    EXPECT_NEAR(toMilliseconds(session.now()), 300, 1);
}

TEST_F(ScreenExpectations, ExpectScreenComparesWithAScreenshotAndWritesTheDifference) {
    session.publishFrame(menu);
    const std::string shot = scratch.path("menu.png");
    EXPECT_EQ(run("screenshot " + shot + "\nexpect screen " + shot + "\nquit"), ScenarioRunner::Status::Quit);

    LcdFrame changed = menu;
    changed.codes[5] = 0x3;
    changed.codes[7] = 0x3;
    session.publishFrame(changed);
    EXPECT_EQ(run("expect screen " + shot), ScenarioRunner::Status::Failed);
    EXPECT_NE(runner->message().find("expected the screen to equal " + shot + "; 2 pixels differ"), std::string::npos)
        << runner->message();
    EXPECT_EQ(readLcdPng(scratch.path("menu.actual.png")), changed);
    EXPECT_TRUE(std::filesystem::exists(scratch.path("menu.diff.png")));

    EXPECT_EQ(run("expect screen " + scratch.path("none.png")), ScenarioRunner::Status::Failed);
    EXPECT_NE(runner->message().find("none.png: cannot open (No such file or directory)"), std::string::npos)
        << runner->message();
}

// A PNG whose header says 20000 x 20000 gray pixels (400 MB), with next to
// no data: refused by its size, from the header, not decoded.
void writeHugePngHeader(const std::string& path) {
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xffffffff;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    const std::string ihdr = be32(20000) + be32(20000) + std::string("\x08\x00\x00\x00\x00", 5);
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) +
                                                 chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                                                 chunk("IEND", "");
}

TEST_F(ScreenExpectations, AScreenOfAnotherSizeOrAFifoIsRefusedBeforeItIsRead) {
    const std::string huge = scratch.path("huge.png");
    writeHugePngHeader(huge);
    EXPECT_EQ(run("expect screen " + huge), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message(), "s.txt:1: " + huge + ": 20000 x 20000 pixels, not the LCD's 320 x 240");
    const std::string fifo = scratch.path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(run("expect screen " + fifo), ScenarioRunner::Status::Failed);
    EXPECT_EQ(runner->message(), "s.txt:1: " + fifo + ": is not a regular file (a FIFO)");
}

}  // namespace
}  // namespace emu
