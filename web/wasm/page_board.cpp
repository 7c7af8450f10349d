/*
 * Runs one emulated board for a web page and leaves the results in buffers the page reads
 * afterwards. Live holds everything tied to one session and is replaced whole by start(), while
 * the layout, canvas, painter and sound buffers belong to PageBoard and outlive it. run() advances
 * the session, paint() turns its state into changed rectangles and RGBA bytes, and takeSound()
 * converts the samples that the codec's listener has gathered since the last call.
 */
#include "page_board.h"

#include <algorithm>

#include "album_hints.h"
#include "status_line.h"

namespace web {

// A session with what watches and drives it: its faults, the scenario run
// on it, and the run step every front end takes.
struct PageBoard::Live {
    Live(const emu::SessionOptions& options, emu::RunStep::Report report)
        : session(options), faults(session), hints(session), report(std::move(report)) {
        // The parameter has been moved from by now, so the member must be named through this.
        step.emplace(session, faults, emu::RunDrivers{}, this->report);
    }

    // Members are built in this order and destroyed in reverse: session comes first because
    // faults, hints and step are built on it, and runner precedes step because step is given a
    // pointer to it.
    emu::Session session;
    emu::FirmwareFaults faults;
    sim::AlbumHints hints;
    emu::RunStep::Report report;
    std::optional<emu::ScenarioRunner> runner;
    std::optional<emu::RunStep> step;     // made again for a scenario
    std::optional<emu::ScreenText> font;  // read from the firmware when first asked for
};

PageBoard::PageBoard() { setScale(2); }

PageBoard::~PageBoard() = default;

std::string PageBoard::start(const std::string& elf, const std::string& album, bool autoCalibrate) {
    emu::SessionOptions options;
    options.elf = elf;
    options.album = album;
    options.autoCalibrate = autoCalibrate;
    try {
        // The new board is built and wired up aside, so an exception leaves the board in live_
        // untouched.
        auto live = std::make_unique<Live>(options, [this](const std::string& m) {
            reports_ += m + "\n";
            ++reportCount_;
        });
        listen(*live);
        live_ = std::move(live);
    } catch (const std::exception& e) {
        return e.what();
    }
    // Clearing only after success keeps the old board's reports when a start fails, and drops
    // those made while the new one was built.
    reports_.clear();
    setScale(layout_->scale());  // everything drawn again
    return "";
}

void PageBoard::listen(Live& live) {
    live.session.board().codec().addOutputListener([this](const std::int16_t* samples, std::size_t count, double rate) {
        if (soundRate_ <= 0) return;
        // A new rate needs a new ratio, for example 48000 / 31250 = 1.536, and samples still
        // waiting at the old rate are dropped because that ratio would not fit them. startSound()
        // zeroes inputRate_ to force this path.
        if (rate != inputRate_) {
            inputRate_ = rate;
            converter_.emplace(soundRate_ / rate);
            soundIn_.clear();
        }
        soundIn_.insert(soundIn_.end(), samples, samples + 2 * count);
    });
}

int PageBoard::run(double ms) {
    if (!live_) return static_cast<int>(emu::RunStep::Outcome::Halted);
    const auto until = static_cast<emu::VirtualTime>(ms * static_cast<double>(emu::milliseconds(1)));
    const emu::RunStep::Outcome outcome = live_->step->advance(until);
    live_->step->reportFaults();
    return static_cast<int>(outcome);
}

double PageBoard::nowMs() const { return live_ ? emu::toMilliseconds(live_->session.now()) : 0; }

std::string PageBoard::haltMessage() const { return live_ ? live_->session.haltMessage() : ""; }

void PageBoard::touch(double x, double y) {
    if (live_) live_->session.touch(x, y);
}

void PageBoard::release() {
    if (live_) live_->session.release();
}

void PageBoard::setKey(int code, bool down) {
    if (live_ && code >= 0 && code < 16) live_->session.setKey(code, down);
}

void PageBoard::setButton(bool right, bool down) {
    if (!live_) return;
    live_->session.setButton(right ? emu::Button::Right : emu::Button::Left, down);
    if (down) live_->hints.buttonPressed();
}

void PageBoard::setScale(int scale) {
    // The painter goes first because it was built on the canvas and layout replaced below. rgba_
    // may move when resized, so pixels(), width() and height() must be read again afterwards.
    painter_.reset();
    layout_.emplace(std::clamp(scale, 1, 4));
    canvas_.emplace(layout_->width(), layout_->height());
    painter_.emplace(*canvas_, *layout_);
    rgba_.assign(canvas_->pixels() * 4, 0);
}

int PageBoard::hit(int x, int y) {
    hit_ = layout_->hit(x, y);
    return static_cast<int>(hit_.kind);
}

int PageBoard::paint(double statusMs, double speed, double fps, bool paused, bool help) {
    sim::BoardPicture p;
    if (live_) {
        p = sim::boardPicture(live_->session);
        const auto statusTime = static_cast<emu::VirtualTime>(statusMs * static_cast<double>(emu::milliseconds(1)));
        // The hints are updated before hint() is read for the status line. Without a board,
        // status_ keeps its last text.
        live_->hints.update();
        status_ = sim::statusLine({statusTime, speed, fps, paused ? "PAUSED" : "", live_->hints.hint(), live_->faults});
    }
    p.status = status_;
    p.help = help;
    p.canQuit = false;
    changed_ = painter_->update(p);
    for (const Rect& r : changed_) copyRgba(r);
    return static_cast<int>(changed_.size());
}

// The canvas's ARGB words as the RGBA bytes of the page's ImageData.
void PageBoard::copyRgba(const Rect& r) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        // With a canvas 400 wide, pixel (10, 2) starts at byte (2 * 400 + 10) * 4 = 3240. The word
        // 0x00112233 becomes the bytes 11 22 33 FF, since alpha is always written opaque.
        std::uint8_t* out = &rgba_[(static_cast<std::size_t>(y) * canvas_->width() + r.x) * 4];
        for (int x = r.x; x < r.x + r.w; ++x, out += 4) {
            const std::uint32_t argb = canvas_->at(x, y);
            out[0] = static_cast<std::uint8_t>(argb >> 16);
            out[1] = static_cast<std::uint8_t>(argb >> 8);
            out[2] = static_cast<std::uint8_t>(argb);
            out[3] = 255;
        }
    }
}

void PageBoard::startSound(double rate) {
    soundRate_ = rate;
    inputRate_ = 0;
    soundIn_.clear();
}

int PageBoard::takeSound() {
    soundOut_.clear();
    if (!live_ || !converter_) return 0;
    // This runs before soundIn_ is read, so samples it hands to the listener still join this
    // batch.
    live_->session.board().codec().update();
    converted_.clear();
    converter_->process(soundIn_.data(), soundIn_.size() / 2, converter_->nominalRatio(), converted_);
    soundIn_.clear();
    soundOut_.reserve(converted_.size());
    // Scales 16-bit samples to floats from -1 up to just under 1: -32768 gives -1.0 and 16384
    // gives 0.5.
    for (std::int16_t s : converted_) soundOut_.push_back(static_cast<float>(s) / 32768.0f);
    return static_cast<int>(soundOut_.size() / 2);
}

double PageBoard::volumeDb() {
    if (!live_) return -1000;
    const std::optional<double> db = emu::Uda1341ts::attenuationDb(live_->session.board().codec().volume());
    return db ? *db : -1000;
}

std::string PageBoard::screenText() {
    if (!live_) return "";
    try {
        // Read once for each board; if reading throws, font stays empty and the next call tries
        // again.
        if (!live_->font) live_->font.emplace(emu::ScreenText::ofFirmware(live_->session.firmware()));
    } catch (const std::exception&) {
        return "";  // a firmware of a person's own without the album's font
    }
    std::string text;
    for (const emu::ScreenLine& line : live_->font->lines(live_->session.frame())) text += line.text + "\n";
    return text;
}

int PageBoard::calibrationLeft() const {
    const auto box = live_ ? live_->session.calibrator().prompt() : std::nullopt;
    return box ? box->left : -1;
}

int PageBoard::calibrationTop() const {
    const auto box = live_ ? live_->session.calibrator().prompt() : std::nullopt;
    return box ? box->top : -1;
}

std::string PageBoard::checkScenario(const std::string& path) {
    try {
        emu::loadScenario(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string PageBoard::startScenario(const std::string& path) {
    if (!live_) return "no board is running";
    try {
        // Parsing comes first, so a bad file leaves the current runner and step alone. The step is
        // then made again because its drivers are fixed when it is built and must point at the new
        // runner.
        emu::Scenario scenario = emu::loadScenario(path);
        live_->runner.emplace(live_->session, std::move(scenario));
        live_->step.emplace(live_->session, live_->faults, emu::RunDrivers{&*live_->runner, nullptr, false},
                            live_->report);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

int PageBoard::scenarioState() const {
    if (!live_ || !live_->runner) return NoScenario;
    switch (live_->runner->status()) {
        case emu::ScenarioRunner::Status::Running: return ScenarioRunning;
        case emu::ScenarioRunner::Status::Finished: return ScenarioFinished;
        case emu::ScenarioRunner::Status::Quit: return ScenarioQuit;
        case emu::ScenarioRunner::Status::Failed: return ScenarioFailed;
    }
    return NoScenario;
}

int PageBoard::scenarioLine() const { return live_ && live_->runner ? live_->runner->line() : 0; }

std::string PageBoard::scenarioMessage() const { return live_ && live_->runner ? live_->runner->message() : ""; }

}  // namespace web
