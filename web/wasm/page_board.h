// The board as the web page drives it (page.js through embind): a session
// of the album, its picture drawn by the front ends' painter into RGBA
// rows the page copies to its canvas, the touchscreen, keys and buttons,
// the codec's sound converted to the audio device's rate by the front
// ends' resampler, and a scenario run in the page.
//
// Errors the page shows (a firmware that does not load, an album folder
// with a bad file, a scenario that does not parse) come back as messages;
// the session that was running then goes on as it was.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_view.h"
#include "harness/firmware_faults.h"
#include "harness/run_step.h"
#include "harness/scenario_runner.h"
#include "harness/screen_text.h"
#include "harness/session.h"
#include "resampler.h"

namespace web {

using sim::BoardLayout;
using sim::BoardPainter;
using sim::Canvas;
using sim::Rect;
using sim::Resampler;

class PageBoard {
public:
    enum ScenarioState { NoScenario, ScenarioRunning, ScenarioFinished, ScenarioQuit, ScenarioFailed };

    PageBoard();
    ~PageBoard();

    // A fresh board with the firmware and the album (files in the page's
    // file system); an empty message when it started.
    std::string start(const std::string& elf, const std::string& album, bool autoCalibrate);
    bool started() const { return live_ != nullptr; }

    // Runs to virtual millisecond `ms` (the scenario's commands with it):
    // the run step's outcome (emu::RunStep::Outcome: 0 ran, 2 the scenario
    // quit, 3 it failed, 4 the core halted).
    int run(double ms);
    double nowMs() const;
    std::string haltMessage() const;

    void touch(double x, double y);
    void release();
    void setKey(int code, bool down);
    void setButton(bool right, bool down);

    // The picture, at 1× to 4×.
    void setScale(int scale);
    int width() const { return layout_->width(); }
    int height() const { return layout_->height(); }
    // What lies under a pixel of the picture: 0 nothing, 1 the LCD (at
    // LCD pixel hitX, hitY), 2 a key (hitKey), 3 a push button (hitRight).
    int hit(int x, int y);
    double hitX() const { return hit_.x; }
    double hitY() const { return hit_.y; }
    int hitKey() const { return hit_.key; }
    bool hitRight() const { return hit_.right; }
    // Brings the picture up to date, its status line at virtual
    // millisecond `statusMs` (the page moves it on a few times a second, as
    // the window does); the number of rectangles redrawn, each given by
    // rect(i) as x, y, w, h.  pixels() are the RGBA rows.
    int paint(double statusMs, double speed, double fps, bool paused, bool help);
    const Rect& rect(int i) const { return changed_[static_cast<std::size_t>(i)]; }
    std::uintptr_t pixels() const { return reinterpret_cast<std::uintptr_t>(rgba_.data()); }
    std::string status() const { return status_; }

    // Sound: from now on the codec's output converted to `rate` frames a
    // second; takeSound() converts what came since the last call and says
    // how many stereo frames soundFrames() holds (float, interleaved).
    void startSound(double rate);
    int takeSound();
    std::uintptr_t soundFrames() const { return reinterpret_cast<std::uintptr_t>(soundOut_.data()); }
    // The firmware's volume: the codec's gain in dB, 0 the loudest;
    // -1000 for silence.
    double volumeDb();

    // What the LCD shows as text (ScreenText: the firmware's font), one
    // run a line, for the page's text view and its tests.
    std::string screenText();
    // Where the calibration's box lies on the LCD, or -1 when none shows.
    int calibrationLeft() const;
    int calibrationTop() const;
    int lcdX() const { return layout_->lcd().x; }
    int lcdY() const { return layout_->lcd().y; }
    int scale() const { return layout_->scale(); }

    // A scenario file: its first error, or an empty message when it
    // parses (checked before the board is restarted for it).
    static std::string checkScenario(const std::string& path);
    // Runs it from now on; an empty message when it parsed and started.
    std::string startScenario(const std::string& path);
    int scenarioState() const;
    int scenarioLine() const;
    std::string scenarioMessage() const;

    // The failures and firmware faults reported, one line each.
    std::string reports() const { return reports_; }
    int reportCount() const { return reportCount_; }

private:
    struct Live;

    void copyRgba(const Rect& r);
    void listen(Live& live);

    std::unique_ptr<Live> live_;
    std::optional<BoardLayout> layout_;
    std::optional<Canvas> canvas_;
    std::optional<BoardPainter> painter_;
    std::vector<std::uint8_t> rgba_;
    std::vector<Rect> changed_;
    BoardLayout::Hit hit_;
    std::string status_;
    std::string reports_;
    int reportCount_ = 0;

    double soundRate_ = 0;
    double inputRate_ = 0;
    std::optional<Resampler> converter_;
    std::vector<std::int16_t> soundIn_;
    std::vector<std::int16_t> converted_;
    std::vector<float> soundOut_;
};

}  // namespace web
