// The commands of the scenario language and their table.  The user's guide
// is docs/album-sim.md; how to add one is in scenario_command.h.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "harness/image_files.h"
#include "harness/recorders.h"
#include "harness/scenario_command.h"
#include "harness/screen_text.h"

namespace emu {

namespace {

// Hold time of touch, key and button without `for`.
constexpr VirtualTime kDefaultHold = milliseconds(200);
// How often an `expect ... within` (and `calibrate`) looks again.
constexpr VirtualTime kExpectPoll = milliseconds(1);
// How long `calibrate` waits for the calibration to be over, without
// `within`: from reset it takes some 7 s, and each repetition 3.5 s more.
constexpr VirtualTime kDefaultCalibration = seconds(30);

// wait DURATION
class Wait : public ScenarioCommand {
public:
    explicit Wait(VirtualTime d) : duration_(d) {}
    ScenarioStep start(Session&) override { return ScenarioStep::resumeAfter(duration_); }

private:
    VirtualTime duration_;
};

// An input held for a time, then released: touch, key, button.
class Hold : public ScenarioCommand {
public:
    explicit Hold(VirtualTime d) : duration_(d) {}
    ScenarioStep start(Session& s) override {
        set(s, true);
        return ScenarioStep::resumeAfter(duration_);
    }
    ScenarioStep resume(Session& s) override {
        set(s, false);
        return ScenarioStep::done();
    }

private:
    virtual void set(Session& s, bool down) = 0;
    VirtualTime duration_;
};

// touch X Y [for DURATION]: the middle of LCD pixel (X, Y).
class Touch : public Hold {
public:
    Touch(int x, int y, VirtualTime d) : Hold(d), x_(x), y_(y) {}

private:
    void set(Session& s, bool down) override {
        if (down)
            s.touch(x_ + 0.5, y_ + 0.5);
        else
            s.release();
    }
    int x_, y_;
};

// key K [for DURATION]
class Key : public Hold {
public:
    Key(int code, VirtualTime d) : Hold(d), code_(code) {}

private:
    void set(Session& s, bool down) override { s.setKey(code_, down); }
    int code_;
};

// button left|right [for DURATION]
class PushButton : public Hold {
public:
    PushButton(Button b, VirtualTime d) : Hold(d), button_(b) {}

private:
    void set(Session& s, bool down) override { s.setButton(button_, down); }
    Button button_;
};

// screenshot FILE
class Screenshot : public ScenarioCommand {
public:
    explicit Screenshot(std::string path) : path_(std::move(path)) {}
    ScenarioStep start(Session& s) override {
        try {
            writeLcdPng(path_, s.frame());
        } catch (const std::exception& e) {
            return ScenarioStep::fail(e.what());
        }
        return ScenarioStep::done();
    }

private:
    std::string path_;
};

// expect ... [within DURATION]: looked at once, or every millisecond until
// it holds or the time is up.
class Expectation : public ScenarioCommand {
public:
    explicit Expectation(VirtualTime within) : within_(within) {}
    ScenarioStep start(Session& s) override {
        left_ = within_;
        return check(s);
    }
    ScenarioStep resume(Session& s) override { return check(s); }
    bool expectation() const override { return true; }

private:
    virtual bool holds(Session& s) = 0;
    // "expected ...; it shows ..."
    virtual std::string mismatch(Session& s) const = 0;

    ScenarioStep check(Session& s) {
        if (holds(s)) return ScenarioStep::done();
        if (left_ == 0) return ScenarioStep::fail(mismatch(s));
        const VirtualTime step = std::min(left_, kExpectPoll);
        left_ -= step;
        return ScenarioStep::resumeAfter(step);
    }

    VirtualTime within_;
    VirtualTime left_ = 0;  // of the time `within` allows
};

// expect digit V [within DURATION]: V is 0-F without the decimal point, or
// -1 for blank.
class ExpectDigit : public Expectation {
public:
    ExpectDigit(int digit, VirtualTime within) : Expectation(within), digit_(digit) {}

private:
    bool holds(Session& s) override {
        const SevenSegment& segs = s.board().segs();
        if (digit_ < 0) return segs.blank();
        return segs.digit() == digit_ && !segs.decimalPoint();
    }
    std::string mismatch(Session& s) const override {
        const SevenSegment& segs = s.board().segs();
        std::string seen = segs.blank() ? "blank" : std::string("'") + segs.character() + "'";
        if (!segs.blank() && segs.decimalPoint()) seen += " with the decimal point";
        std::string wanted = digit_ < 0 ? "blank" : std::string(1, "0123456789ABCDEF"[digit_]);
        return "expected the digit to show " + wanted + "; it shows " + seen;
    }
    int digit_;
};

// expect console "TEXT" [within DURATION]: in the console text the session
// keeps (its last MiB at least); each look searches only what came since the
// one before.
class ExpectConsole : public Expectation {
public:
    ExpectConsole(std::string text, VirtualTime within) : Expectation(within), text_(std::move(text)) {}

private:
    bool holds(Session& s) override {
        const TextTail& console = s.consoleTail();
        const std::size_t from = searchFrom(console, searchedTo_, text_.size());
        searchedTo_ = console.total();
        return console.text().find(text_, from) != std::string::npos;
    }
    std::string mismatch(Session& s) const override {
        const std::string& text = s.console();
        std::string tail = text.size() > 60 ? "..." + text.substr(text.size() - 60) : text;
        return "expected the console to contain \"" + text_ + "\"; it holds \"" + tail + "\"";
    }
    std::string text_;
    std::uint64_t searchedTo_ = 0;  // the console's bytes already searched
};

// expect text "TEXT" [at X Y] [within DURATION]: the LCD shows TEXT in the
// firmware's font, at pixel (X, Y) or anywhere.  A search of the whole
// screen is made again only when the LCD's picture has changed, not at
// every look of `within`.
class ExpectText : public Expectation {
public:
    ExpectText(std::string text, std::optional<std::pair<int, int>> at, VirtualTime within)
        : Expectation(within), text_(std::move(text)), at_(at) {}
    ScenarioStep start(Session& s) override {
        try {
            font_.emplace(ScreenText::ofFirmware(s.firmware()));
        } catch (const std::exception& e) {
            return ScenarioStep::fail(e.what());
        }
        return Expectation::start(s);
    }

private:
    bool holds(Session& s) override {
        if (at_) return font_->showsAt(s.frame(), text_, at_->first, at_->second);
        if (searched_ != s.frameCount()) {
            searched_ = s.frameCount();
            found_ = font_->find(s.frame(), text_).has_value();
        }
        return found_;
    }
    std::string mismatch(Session& s) const override {
        std::string wanted = "expected the screen to show \"" + text_ + "\"";
        if (at_) wanted += " at " + std::to_string(at_->first) + " " + std::to_string(at_->second);
        std::vector<ScreenLine> lines = font_->lines(s.frame());
        if (lines.empty()) return wanted + "; it shows no text";
        std::string seen;
        for (const ScreenLine& l : lines)
            seen += "\n  \"" + l.text + "\" at " + std::to_string(l.x) + " " + std::to_string(l.y);
        return wanted + "; it shows:" + seen;
    }
    std::string text_;
    std::optional<std::pair<int, int>> at_;
    std::optional<ScreenText> font_;
    std::optional<std::uint64_t> searched_;  // the session's frameCount() at the last search
    bool found_ = false;                     // what it found
};

// expect screen FILE.png [within DURATION]: the LCD equals a screenshot.  On
// failure the frame seen and a difference image (differing pixels red) are
// written beside FILE, as FILE.actual.png and FILE.diff.png.
class ExpectScreen : public Expectation {
public:
    ExpectScreen(std::string path, VirtualTime within) : Expectation(within), path_(std::move(path)) {}
    ScenarioStep start(Session& s) override {
        try {
            expected_ = readLcdPng(path_);
        } catch (const std::exception& e) {
            return ScenarioStep::fail(e.what());
        }
        return Expectation::start(s);
    }

private:
    bool holds(Session& s) override { return s.frame() == expected_; }
    std::string mismatch(Session& s) const override {
        const LcdFrame& seen = s.frame();
        std::vector<std::uint8_t> diff(seen.codes.size() * 3);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < seen.codes.size(); ++i) {
            bool same = seen.codes[i] == expected_.codes[i];
            differing += same ? 0 : 1;
            std::uint8_t faint = static_cast<std::uint8_t>(192 + grayLevel(seen.codes[i]) / 4);
            diff[3 * i] = same ? faint : 255;
            diff[3 * i + 1] = same ? faint : 0;
            diff[3 * i + 2] = same ? faint : 0;
        }
        std::string base = std::filesystem::path(path_).replace_extension().string();
        std::string written;
        try {
            writeLcdPng(base + ".actual.png", seen);
            writePngRgb(base + ".diff.png", LcdFrame::kWidth, LcdFrame::kHeight, diff.data());
            written = "; the screen is in " + base + ".actual.png, the difference in " + base + ".diff.png";
        } catch (const std::exception& e) {
            written = std::string("; ") + e.what();
        }
        return "expected the screen to equal " + path_ + "; " + std::to_string(differing) + " pixels differ" + written;
    }
    std::string path_;
    LcdFrame expected_;
};

// How far back `expect sound` and `expect silence` look: the codec's output
// is sound when one of its frames in this stretch was not silent.
constexpr VirtualTime kSoundWindow = milliseconds(50);

// Whether the codec has put out a non-silent frame within kSoundWindow.
bool soundNow(Session& s) {
    Uda1341ts& codec = s.board().codec();
    codec.update();
    const auto last = codec.lastSound();
    return last && s.now() - *last < kSoundWindow;
}

// expect sound [within DURATION], expect silence [within DURATION]
class ExpectSound : public Expectation {
public:
    ExpectSound(bool sound, VirtualTime within) : Expectation(within), sound_(sound) {}

private:
    bool holds(Session& s) override { return soundNow(s) == sound_; }
    std::string mismatch(Session& s) const override {
        const auto last = s.board().codec().lastSound();
        if (sound_)
            return last ? "expected sound; the codec has been silent for " +
                              std::to_string(static_cast<long long>(toMilliseconds(s.now() - *last))) + " ms"
                        : "expected sound; the codec has put out none";
        return "expected silence; the codec puts out sound";
    }
    bool sound_;
};

// expect volume N [within DURATION]: N on the firmware's scale, 0 to 63
// (63 loudest), that is the codec's volume register 63 - N.
class ExpectVolume : public Expectation {
public:
    ExpectVolume(int volume, VirtualTime within) : Expectation(within), volume_(volume) {}

private:
    bool holds(Session& s) override { return s.board().codec().volume() == 63 - volume_; }
    std::string mismatch(Session& s) const override {
        const int reg = s.board().codec().volume();
        return "expected volume " + std::to_string(volume_) + " (codec volume register " +
               std::to_string(63 - volume_) + "); the codec has register " + std::to_string(reg) + " (volume " +
               std::to_string(63 - reg) + ")";
    }
    int volume_;
};

// calibrate [within DURATION]: the host finger answers the touchscreen's
// calibration until it is over (at once when one is over already and no
// other is under way), then goes back to what the session had it do.
class Calibrate : public ScenarioCommand {
public:
    explicit Calibrate(VirtualTime within) : within_(within) {}
    ScenarioStep start(Session& s) override {
        wasEnabled_ = s.calibrator().enabled();
        s.calibrator().setEnabled(true);
        deadline_ = s.now() + within_;
        return check(s);
    }
    ScenarioStep resume(Session& s) override { return check(s); }

private:
    ScenarioStep check(Session& s) {
        const AutoCalibrator& c = s.calibrator();
        const bool over = c.calibrations() > 0 && !c.calibrating();
        if (!over && s.now() < deadline_) return ScenarioStep::resumeAt(std::min(deadline_, s.now() + kExpectPoll));
        s.calibrator().setEnabled(wasEnabled_);
        if (over) return ScenarioStep::done();
        return ScenarioStep::fail(c.calibrating() ? "the touchscreen's calibration was still under way"
                                                  : "the touchscreen's calibration did not show");
    }

    VirtualTime within_;
    VirtualTime deadline_ = 0;
    bool wasEnabled_ = false;
};

// auto-calibrate on|off: whether the host finger answers the touchscreen's
// calibration from now on (what --auto-calibrate says until then).
class AutoCalibrate : public ScenarioCommand {
public:
    explicit AutoCalibrate(bool on) : on_(on) {}
    ScenarioStep start(Session& s) override {
        s.calibrator().setEnabled(on_);
        return ScenarioStep::done();
    }

private:
    bool on_;
};

// quit
class Quit : public ScenarioCommand {
public:
    ScenarioStep start(Session&) override { return ScenarioStep::quit(); }
};

std::unique_ptr<ScenarioCommand> parseWait(ScenarioArgs& a) { return std::make_unique<Wait>(a.duration()); }

std::unique_ptr<ScenarioCommand> parseTouch(ScenarioArgs& a) {
    int x = a.integer("x", 0, LcdFrame::kWidth - 1);
    int y = a.integer("y", 0, LcdFrame::kHeight - 1);
    return std::make_unique<Touch>(x, y, a.optionalDuration("for", kDefaultHold));
}

std::unique_ptr<ScenarioCommand> parseKey(ScenarioArgs& a) {
    const std::string& w = a.word("a key");
    auto code = parseHexDigit(w);
    if (!code) a.fail("a key is 0 to 9 or A to F, not '" + w + "'");
    return std::make_unique<Key>(*code, a.optionalDuration("for", kDefaultHold));
}

std::unique_ptr<ScenarioCommand> parseButton(ScenarioArgs& a) {
    std::string b = a.keyword("left or right");
    if (b != "left" && b != "right") a.fail("a button is left or right, not '" + b + "'");
    Button button = b == "right" ? Button::Right : Button::Left;
    return std::make_unique<PushButton>(button, a.optionalDuration("for", kDefaultHold));
}

std::unique_ptr<ScenarioCommand> parseScreenshot(ScenarioArgs& a) {
    const std::string& path = a.word("a file name");
    if (path.empty()) a.fail("a screenshot needs a file name, not \"\"");
    return std::make_unique<Screenshot>(path);
}

std::unique_ptr<ScenarioCommand> parseExpectDigit(ScenarioArgs& a) {
    std::string w = a.keyword("a digit");
    int digit = -1;
    if (auto d = parseHexDigit(w))
        digit = *d;
    else if (w != "blank")
        a.fail("a digit is 0 to 9, A to F or blank, not '" + w + "'");
    return std::make_unique<ExpectDigit>(digit, a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseExpectConsole(ScenarioArgs& a) {
    std::string text = a.word("the text (in double quotes when it has spaces)");
    if (text.empty()) a.fail("the expected console text is empty");
    return std::make_unique<ExpectConsole>(std::move(text), a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseExpectText(ScenarioArgs& a) {
    std::string text = a.word("the text (in double quotes when it has spaces)");
    if (text.empty()) a.fail("the expected screen text is empty");
    std::optional<std::pair<int, int>> at;
    if (a.optionalKeyword("at")) {
        int x = a.integer("x", 0, LcdFrame::kWidth - 1);
        int y = a.integer("y", 0, LcdFrame::kHeight - 1);
        at.emplace(x, y);
    }
    return std::make_unique<ExpectText>(std::move(text), at, a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseExpectScreen(ScenarioArgs& a) {
    std::string path = a.word("a PNG file");
    if (path.empty()) a.fail("the screen's file name is empty");
    return std::make_unique<ExpectScreen>(std::move(path), a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseExpectSound(ScenarioArgs& a) {
    return std::make_unique<ExpectSound>(true, a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseExpectSilence(ScenarioArgs& a) {
    return std::make_unique<ExpectSound>(false, a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseExpectVolume(ScenarioArgs& a) {
    const int volume = a.integer("volume", 0, 63);
    return std::make_unique<ExpectVolume>(volume, a.optionalDuration("within", 0));
}

std::unique_ptr<ScenarioCommand> parseCalibrate(ScenarioArgs& a) {
    return std::make_unique<Calibrate>(a.optionalDuration("within", kDefaultCalibration));
}

std::unique_ptr<ScenarioCommand> parseAutoCalibrate(ScenarioArgs& a) {
    const std::string on = a.keyword("on or off");
    if (on != "on" && on != "off") a.fail("auto-calibrate takes on or off, not '" + on + "'");
    return std::make_unique<AutoCalibrate>(on == "on");
}

std::unique_ptr<ScenarioCommand> parseQuit(ScenarioArgs&) { return std::make_unique<Quit>(); }

}  // namespace

const std::vector<ScenarioCommandType>& scenarioCommands() {
    static const std::vector<ScenarioCommandType> table = {
        {"wait", parseWait},
        {"touch", parseTouch},
        {"key", parseKey},
        {"button", parseButton},
        {"screenshot", parseScreenshot},
        {"expect digit", parseExpectDigit},
        {"expect console", parseExpectConsole},
        {"expect text", parseExpectText},
        {"expect screen", parseExpectScreen},
        {"expect sound", parseExpectSound},
        {"expect silence", parseExpectSilence},
        {"expect volume", parseExpectVolume},
        {"calibrate", parseCalibrate},
        {"auto-calibrate", parseAutoCalibrate},
        {"quit", parseQuit},
    };
    return table;
}

}  // namespace emu
