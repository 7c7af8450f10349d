#include "harness/album/soak_album.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "harness/firmware_faults.h"
#include "harness/scenario.h"
#include "harness/screen_text.h"

namespace emu {

AlbumWhereabouts::AlbumWhereabouts(Session& session)
    : session_(session),
      flagPb_(session.firmware().address("flagPb")),
      flagExit_(session.firmware().address("flagExit")),
      aleatorio_(session.firmware().address("aleatorio")) {
    Firmware& fw = session.firmware();
    fw.observe("photoSlider", [this](const CallSite& c) { onPhoto(c.time); });
    for (const char* menu : {"menuPrincipal", "menuSettings", "menuPausa"}) {
        fw.observe(menu, [this, menu](const CallSite&) {
            inMenu_ = true;
            menu_ = menu;
            ++menusEntered_;
        });
    }
}

bool AlbumWhereabouts::inSlideshow() { return !inMenu_ && !menu_.empty() && !flag(flagPb_) && !flag(flagExit_); }

bool AlbumWhereabouts::pauseMenuWaiting() {
    return inMenu_ && menu_ == "menuPausa" && !flag(flagPb_) && !flag(flagExit_);
}

bool AlbumWhereabouts::randomOrder() { return flag(aleatorio_); }

void AlbumWhereabouts::onPhoto(VirtualTime t) {
    inMenu_ = false;
    if (menu_.empty()) menu_ = "none";
    if (!leavingSince_ || flag(flagPb_) || flag(flagExit_)) return;
    ++returns_;
    longestReturn_ = std::max(longestReturn_, t - *leavingSince_);
    leavingSince_.reset();
}

namespace {

VirtualTime uniform(SoakRandom& random, VirtualTime lo, VirtualTime hi) {
    return std::uniform_int_distribution<VirtualTime>(lo, hi)(random);
}

// Seconds with a tenth, for the report's lines.
std::string tenths(VirtualTime t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", toMilliseconds(t) / 1e3);
    return text;
}

double uniform(SoakRandom& random, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
}

// Presses held for `hold`, then let go; false once the run has failed or
// ended.  The key and the button are any, at random.
bool pressTouch(Soak& soak, double x, double y, VirtualTime hold) {
    soak.session().touch(x, y);
    const bool held = soak.wait(hold);
    soak.session().release();
    return held;
}

bool pressKey(Soak& soak, VirtualTime hold) {
    const int key = std::uniform_int_distribution<int>(0, 15)(soak.random());
    soak.session().setKey(key, true);
    const bool held = soak.wait(hold);
    soak.session().setKey(key, false);
    return held;
}

bool pressButton(Soak& soak, VirtualTime hold) {
    const Button button = std::bernoulli_distribution(0.5)(soak.random()) ? Button::Right : Button::Left;
    soak.session().setButton(button, true);
    const bool held = soak.wait(hold);
    soak.session().setButton(button, false);
    return held;
}

// A tap: a short press as a person gives one on purpose, and a pause after
// it.
VirtualTime tapHold(Soak& soak) { return uniform(soak.random(), milliseconds(80), milliseconds(200)); }
bool pausedAfter(Soak& soak, bool pressed) {
    return pressed && soak.wait(uniform(soak.random(), milliseconds(200), milliseconds(400)));
}
bool tapTouch(Soak& soak, double x, double y) { return pausedAfter(soak, pressTouch(soak, x, y, tapHold(soak))); }
bool tapKey(Soak& soak) { return pausedAfter(soak, pressKey(soak, tapHold(soak))); }
bool tapButton(Soak& soak) { return pausedAfter(soak, pressButton(soak, tapHold(soak))); }

// Back to the slideshow from wherever the album is (soak_album.h): a key, a
// touch beside the controls and a push button, again while a menu shows,
// until the slideshow is back (the menus check bounds how long it takes).
bool leaveMenus(Soak& soak, AlbumWhereabouts& where) {
    where.startLeaving(soak.session().now());
    while (where.leavingSince()) {
        if (!where.inMenu()) {
            // A menu follows the photo, or the slideshow's next photo
            // comes; either shows within the photo's seconds.
            if (!soak.wait(milliseconds(500))) return false;
            continue;
        }
        if (!tapKey(soak) || !tapTouch(soak, kNeutralTouchX, kNeutralTouchY) || !tapButton(soak)) return false;
        // The menu goes on a second after the button's release.
        if (!soak.wait(seconds(2))) return false;
    }
    return true;
}

// A person's touch: anywhere on the LCD, for a tap or a short hold.
class TouchInput : public SoakInput {
public:
    std::string name() const override { return "touches"; }
    VirtualTime meanGap() const override { return seconds(6); }
    bool give(Soak& soak) override {
        SoakRandom& r = soak.random();
        const double x = uniform(r, 0.0, LcdFrame::kWidth), y = uniform(r, 0.0, LcdFrame::kHeight);
        pressTouch(soak, x, y, uniform(r, milliseconds(80), milliseconds(600)));
        return true;
    }
};

// A keypad key, any of the sixteen.
class KeyInput : public SoakInput {
public:
    std::string name() const override { return "keys"; }
    VirtualTime meanGap() const override { return seconds(10); }
    bool give(Soak& soak) override {
        pressKey(soak, uniform(soak.random(), milliseconds(80), milliseconds(400)));
        return true;
    }
};

// One of the two push buttons (the pause menu's way in, every menu's way
// out).
class ButtonInput : public SoakInput {
public:
    std::string name() const override { return "buttons"; }
    VirtualTime meanGap() const override { return seconds(20); }
    bool give(Soak& soak) override {
        pressButton(soak, uniform(soak.random(), milliseconds(80), milliseconds(400)));
        return true;
    }
};

// The order of the photos switched: from the slideshow, a push button
// opens the pause menu (after the photo), a touch on the order button
// switches the order, whose label follows, and the way back to the
// slideshow closes the menu.  Given in the slideshow or in the waiting
// pause menu; in the other menus there is no order to switch.
class OrderSwitchInput : public SoakInput {
public:
    // A push button in the slideshow opens the pause menu within a photo's
    // hold and effect.
    static constexpr VirtualTime kOpenBound = seconds(25);

    OrderSwitchInput(Session& s, std::shared_ptr<AlbumWhereabouts> where)
        : where_(std::move(where)), text_(ScreenText::ofFirmware(s.firmware())) {}
    std::string name() const override { return "order switches"; }
    VirtualTime meanGap() const override { return seconds(60); }
    bool give(Soak& soak) override {
        // What the last input set going settles first.
        if (!soak.wait(milliseconds(500))) return false;
        if (where_->inSlideshow()) {
            if (!tapButton(soak) || !openPauseMenu(soak)) return false;
        } else if (!where_->pauseMenuWaiting()) {
            return false;
        }
        return switchOrder(soak) && leaveMenus(soak, *where_);
    }

private:
    bool openPauseMenu(Soak& soak) {
        const VirtualTime start = soak.session().now();
        while (!where_->pauseMenuWaiting()) {
            if (soak.session().now() - start > kOpenBound) {
                soak.fail(name() + ": a push button in the slideshow did not open the pause menu in " +
                          secondsText(kOpenBound) + " s");
                return false;
            }
            if (!soak.wait(milliseconds(200))) return false;
        }
        // The menu's screen is drawn before it looks at the touchscreen.
        return soak.wait(milliseconds(300));
    }

    bool switchOrder(Soak& soak) {
        const bool before = where_->randomOrder();
        SoakRandom& r = soak.random();
        if (!tapTouch(soak, uniform(r, 24.0, 296.0), uniform(r, 78.0, 102.0))) return false;
        if (!soak.wait(milliseconds(300))) return false;
        const bool after = where_->randomOrder();
        const char* label = after ? "Aleatorio" : "Siguiente";
        if (after == before)
            soak.fail(name() + ": the order button left the order " + (after ? "random" : "sequential"));
        else if (!text_.showsAt(soak.session().frame(), label, 120, 82))
            soak.fail(name() + ": the order button does not read \"" + label + "\" after the switch");
        return after != before;
    }

    std::shared_ptr<AlbumWhereabouts> where_;
    ScreenText text_;
};

// The menus left alone, wherever the album is: a person's way back to the
// slideshow (soak_album.h).  Not given while the slideshow runs.
class LeaveInput : public SoakInput {
public:
    explicit LeaveInput(std::shared_ptr<AlbumWhereabouts> where) : where_(std::move(where)) {}
    std::string name() const override { return "leavings"; }
    VirtualTime meanGap() const override { return seconds(30); }
    bool give(Soak& soak) override {
        if (where_->inSlideshow()) return false;
        leaveMenus(soak, *where_);
        return true;
    }

private:
    std::shared_ptr<AlbumWhereabouts> where_;
};

class FatalEndCheck : public SoakCheck {
public:
    explicit FatalEndCheck(Session& s) : faults_(s) {}
    std::string name() const override { return "firmware"; }
    std::string check(Session&) override {
        for (const FirmwareFault& f : faults_.poll())
            if (f.fatal) return describe(f);
        return {};
    }

private:
    FirmwareFaults faults_;
};

// The strict board: a guest error or an unmodelled feature fails the run.
class StrictBoardCheck : public SoakCheck {
public:
    std::string name() const override { return "strict board"; }
    std::string check(Session& s) override {
        const auto& faults = s.board().log().faults();
        return faults.empty() ? std::string() : describe(faults.front());
    }
};

// The host's resident memory after a warm-up stays within a margin.
class HostMemoryCheck : public SoakCheck {
public:
    static constexpr long kMarginMb = 64;
    std::string name() const override { return "host memory"; }
    std::string check(Session& s) override {
        const long mb = residentMb();
        if (s.now() < seconds(30) || mb < 0) return {};
        if (baseline_ < 0) baseline_ = mb;
        largest_ = std::max(largest_, mb);
        if (mb > baseline_ + kMarginMb)
            return "the host's memory grew from " + std::to_string(baseline_) + " MB to " + std::to_string(mb) + " MB";
        return {};
    }
    std::string findings() const override {
        if (baseline_ < 0) return {};
        return std::to_string(baseline_) + " MB at 30 s, " + std::to_string(largest_) + " MB at most";
    }

private:
    static long residentMb() {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = -1;
        if (!(statm >> pages >> resident)) return -1;
        return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
    }
    long baseline_ = -1;
    long largest_ = -1;
};

// The music never stops once started: the codec's frames keep coming, at
// least 90 % of the IIS interface's rate over each stretch of kFrameWindow
// or more (they come in FIFO-sized batches, so a shorter one says
// nothing), and while the codec is audible (out of reset, DAC on, not
// muted, volume above its silent settings) some of them are not silent
// within kLongestQuiet.  A volume turned down to silence in the pause menu
// is the person's choice: the frames still come.
class MusicCheck : public SoakCheck {
public:
    static constexpr VirtualTime kFrameWindow = seconds(1);
    std::string name() const override { return "music"; }
    std::string check(Session& s) override {
        Uda1341ts& codec = s.board().codec();
        codec.update();
        const VirtualTime now = s.now();
        frames_ = codec.framesOut();
        if (!started_) {
            if (frames_ == 0) return {};
            started_ = true;
            since_ = windowStart_ = now;
            windowFrames_ = frames_;
        }
        if (audible(codec)) {
            const VirtualTime quiet = now - std::max(codec.lastSound().value_or(0), audibleSince_);
            if (quiet > kLongestQuiet)
                return "the music is silent at volume register " + std::to_string(codec.volume()) + " for " +
                       tenths(quiet) + " s";
        } else {
            audibleSince_ = now;
        }
        if (now - windowStart_ < kFrameWindow) return {};
        const double expected = s.board().iis().frameRate() * toMilliseconds(now - windowStart_) / 1e3;
        const std::uint64_t came = frames_ - windowFrames_;
        if (static_cast<double>(came) < 0.9 * expected)
            return "the music stopped: " + std::to_string(came) + " frames in the last " + tenths(now - windowStart_) +
                   " s";
        windowStart_ = now;
        windowFrames_ = frames_;
        return {};
    }
    std::string findings() const override {
        if (!started_) return "never started";
        return "played from " + tenths(since_) + " s on, " + std::to_string(frames_) + " frames";
    }

private:
    static bool audible(const Uda1341ts& c) { return !c.inReset() && c.dacPowered() && !c.muted() && c.volume() < 62; }

    bool started_ = false;
    VirtualTime since_ = 0, windowStart_ = 0, audibleSince_ = 0;
    std::uint64_t frames_ = 0, windowFrames_ = 0;
};

// The menus always return to the slideshow: once left alone, within
// kReturnBound.
class MenuReturnCheck : public SoakCheck {
public:
    MenuReturnCheck(std::shared_ptr<AlbumWhereabouts> where, VirtualTime bound)
        : where_(std::move(where)), bound_(bound) {}
    std::string name() const override { return "menus"; }
    std::string check(Session& s) override {
        const auto since = where_->leavingSince();
        if (!since || s.now() - *since <= bound_) return {};
        return "no way back to the slideshow " + tenths(s.now() - *since) + " s after leaving the menus alone (" +
               (where_->inMenu() ? "in " + where_->menu() : std::string("a menu pending")) + ")";
    }
    std::string findings() const override {
        return std::to_string(where_->menusEntered()) + " entered, " + std::to_string(where_->returns()) +
               " ways back to the slideshow, the longest " + tenths(where_->longestReturn()) + " s (bound " +
               secondsText(bound_) + " s)";
    }

private:
    std::shared_ptr<AlbumWhereabouts> where_;
    VirtualTime bound_;
};

// An input at `pace` times its rate.
class PacedInput : public SoakInput {
public:
    PacedInput(std::unique_ptr<SoakInput> input, double pace) : input_(std::move(input)), pace_(pace) {}
    std::string name() const override { return input_->name(); }
    VirtualTime meanGap() const override { return static_cast<VirtualTime>(input_->meanGap() / pace_); }
    bool give(Soak& soak) override { return input_->give(soak); }

private:
    std::unique_ptr<SoakInput> input_;
    double pace_;
};

}  // namespace

void addAlbumSoak(Soak& soak) { addAlbumSoak(soak, AlbumSoakOptions{}); }

void addAlbumSoak(Soak& soak, const AlbumSoakOptions& options) {
    Session& s = soak.session();
    auto where = std::make_shared<AlbumWhereabouts>(s);
    auto add = [&](std::unique_ptr<SoakInput> input) {
        soak.addInput(std::make_unique<PacedInput>(std::move(input), options.pace));
    };
    add(std::make_unique<TouchInput>());
    add(std::make_unique<KeyInput>());
    add(std::make_unique<ButtonInput>());
    add(std::make_unique<OrderSwitchInput>(s, where));
    add(std::make_unique<LeaveInput>(where));
    soak.addCheck(std::make_unique<FatalEndCheck>(s));
    soak.addCheck(std::make_unique<StrictBoardCheck>());
    soak.addCheck(std::make_unique<HostMemoryCheck>());
    soak.addCheck(std::make_unique<MusicCheck>());
    soak.addCheck(std::make_unique<MenuReturnCheck>(where, options.returnBound));
}

}  // namespace emu
