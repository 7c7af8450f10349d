/*
 * Runs the firmware for a set span of virtual time under random touches, keys and button presses,
 * and stops at the first check that fails. Soak::run draws a gap, lets the board run through it,
 * presses one input, holds it and releases it, over and over. Board time passes through
 * runChecked, which cuts it into slices and makes the checks after each one. Gaps, kinds,
 * positions and hold times come from one generator seeded by the options, so an added or reordered
 * draw changes what a given seed plays.
 */
#include "harness/soak.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "harness/auto_calibrator.h"
#include "harness/firmware_faults.h"
#include "harness/scenario.h"

namespace emu {

namespace {

double wallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Both ends are included, so lo must not exceed hi.
VirtualTime uniform(SoakRandom& random, VirtualTime lo, VirtualTime hi) {
    return std::uniform_int_distribution<VirtualTime>(lo, hi)(random);
}

// A person's touch: anywhere on the LCD, for a tap or a short hold.
class TouchInput : public SoakInput {
public:
    std::string name() const override { return "touches"; }
    VirtualTime meanGap() const override { return seconds(6); }
    VirtualTime press(Session& s, SoakRandom& r) override {
        s.touch(std::uniform_real_distribution<double>(0, LcdFrame::kWidth)(r),
                std::uniform_real_distribution<double>(0, LcdFrame::kHeight)(r));
        return uniform(r, milliseconds(80), milliseconds(600));
    }
    void release(Session& s) override { s.release(); }
};

// A keypad key, any of the sixteen.
class KeyInput : public SoakInput {
public:
    std::string name() const override { return "keys"; }
    VirtualTime meanGap() const override { return seconds(10); }
    VirtualTime press(Session& s, SoakRandom& r) override {
        key_ = std::uniform_int_distribution<int>(0, 15)(r);
        s.setKey(key_, true);
        return uniform(r, milliseconds(80), milliseconds(400));
    }
    void release(Session& s) override { s.setKey(key_, false); }

private:
    // Kept from press to release, so that the key let go is the one that went down.
    int key_ = 0;
};

// One of the two push buttons (the pause menu's way in).
class ButtonInput : public SoakInput {
public:
    std::string name() const override { return "buttons"; }
    VirtualTime meanGap() const override { return seconds(20); }
    VirtualTime press(Session& s, SoakRandom& r) override {
        button_ = std::bernoulli_distribution(0.5)(r) ? Button::Right : Button::Left;
        s.setButton(button_, true);
        return uniform(r, milliseconds(80), milliseconds(400));
    }
    void release(Session& s) override { s.setButton(button_, false); }

private:
    Button button_ = Button::Left;
};

// Fails the run on a fatal firmware fault and passes over the others. The faults come from the
// session given at construction; check() ignores its argument, so both must be the same session.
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
        for (const LogEntry& e : s.board().log().entries())
            if (e.kind != LogKind::Info) return std::string(toString(e.kind)) + ": " + e.text;
        return {};
    }
};

// The host's resident memory after a warm-up stays within a margin.
class HostMemoryCheck : public SoakCheck {
public:
    static constexpr long kMarginMb = 64;
    std::string name() const override { return "host memory"; }
    std::string check(Session& s) override {
        const long mb = residentMb();
        // No verdict during the first 30 virtual seconds, nor where the resident size cannot be
        // read.
        if (s.now() < seconds(30) || mb < 0) return {};
        // The first reading after the warm-up becomes the baseline and stays it, so slow growth
        // adds up against the margin: from 200 MB, 264 still passes and 265 fails.
        if (baseline_ < 0) baseline_ = mb;
        if (mb > baseline_ + kMarginMb)
            return "the host's memory grew from " + std::to_string(baseline_) + " MB to " + std::to_string(mb) + " MB";
        return {};
    }

private:
    static long residentMb() {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = -1;
        // The second number of statm is the resident size in pages; the first is read only to get
        // past it. With 4096-byte pages, 51200 of them make 200 MB.
        if (!(statm >> pages >> resident)) return -1;
        return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
    }
    long baseline_ = -1;
};

}  // namespace

// Milliseconds over 3.6e6 are virtual hours, wall seconds over 60 are minutes: 7.2e6 ms in 120 s
// gives 2 / 2 = 1. Zero until a wall time has been recorded.
double SoakReport::speed() const { return wallSeconds > 0 ? toMilliseconds(reached) / 3.6e6 / (wallSeconds / 60) : 0; }

std::string SoakReport::summary() const {
    char line[160];
    std::snprintf(line, sizeof line, "%s s of virtual time in %.1f s: %.2f virtual hours per wall minute\n",
                  secondsText(reached).c_str(), wallSeconds, speed());
    std::string text = line;
    text += "inputs:";
    // A kind gets its entry at its first press, so one that was never pressed is not listed.
    for (const auto& [name, count] : inputs) text += " " + std::to_string(count) + " " + name;
    text += "\nphotos shown: " + std::to_string(photosShown) + "\nchecks made: " + std::to_string(checks) + "\n";
    text += passed ? "passed\n" : "FAILED " + failure + "\n";
    return text;
}

// The session is built from options_, since the parameter has already been moved from.
Soak::Soak(SoakOptions options) : options_(std::move(options)), session_(options_.session), random_(options_.seed) {
    Firmware& fw = session_.firmware();
    fw.observe("photoSlider", [this](const CallSite&) {
        ++photos_;
        started_ = true;
    });
    // With the menus, the main menu comes first, after the calibration.
    if (fw.elf().findSymbol("menuPrincipal")) fw.observe("menuPrincipal", [this](const CallSite&) { started_ = true; });
}

Soak::~Soak() = default;

// Runs to `until` in slices of checkEvery, the last one cut short: 2.5 s at a checkEvery of 1 s
// gives three rounds of checks. The first halt or failed check fills in the report and returns
// false. checkEvery must be above zero, or the session's time would never move on.
bool Soak::runChecked(VirtualTime until, SoakReport& report) {
    while (session_.now() < until) {
        const VirtualTime next = std::min(until, session_.now() + options_.checkEvery);
        if (!session_.runUntil(next)) {
            report.passed = false;
            report.failure = "at " + secondsText(session_.now()) + " s: " + session_.haltMessage();
            return false;
        }
        for (const auto& c : checks_) {
            ++report.checks;
            std::string wrong = c->check(session_);
            if (wrong.empty()) continue;
            report.passed = false;
            report.failure = "at " + secondsText(session_.now()) + " s: " + c->name() + ": " + wrong;
            return false;
        }
    }
    return true;
}

SoakReport Soak::run(const std::function<void(const SoakReport&)>& progress, VirtualTime every) {
    AutoCalibrator finger(session_.board());
    const double wallStart = wallNow();
    SoakReport report;
    const VirtualTime end = options_.duration;
    VirtualTime nextProgress = every;
    auto update = [&] {
        report.reached = session_.now();
        report.wallSeconds = wallNow() - wallStart;
        report.photosShown = photos_;
    };
    // Rates add up where mean gaps do not: means of 6, 10 and 20 s give 1/6 + 1/10 + 1/20, about
    // 0.317 a second, or one input every 3.16 s, plus the time each is held.
    double rate = 0;  // inputs per picosecond, all kinds together
    for (const auto& in : inputs_) rate += 1.0 / static_cast<double>(in->meanGap());
    // The distribution needs a rate above zero; the 1 is never drawn from, as no input is due when
    // rate is 0.
    std::exponential_distribution<double> gap(rate > 0 ? rate : 1);
    while (report.passed && session_.now() < end) {
        // Before the first photo, the run only goes on; after it, each
        // input comes after a random gap.
        const bool inputDue = started_ && rate > 0;
        // While no input is due, time moves on by checkEvery, so that started_ is looked at again
        // soon.
        const VirtualTime at =
            inputDue ? session_.now() + static_cast<VirtualTime>(gap(random_)) : session_.now() + options_.checkEvery;
        if (!runChecked(std::min(at, end), report)) break;
        // inputDue dates from before the wait: if started_ turned true during it, the next round
        // draws the first gap.
        if (!inputDue || session_.now() >= end) continue;
        // The kind of input, in proportion to its rate.
        double pick = std::uniform_real_distribution<double>(0, rate)(random_);
        // Rounding can leave pick just above zero after the last subtraction; the last kind then
        // takes it. inputs_ is not empty here, since rate is above 0. In inputs per second, a pick
        // of 0.2 less 1/6 leaves 0.033, and less 1/10 falls below zero: the second kind.
        SoakInput* input = inputs_.back().get();
        for (const auto& in : inputs_) {
            pick -= 1.0 / static_cast<double>(in->meanGap());
            if (pick <= 0) {
                input = in.get();
                break;
            }
        }
        const VirtualTime hold = input->press(session_, random_);
        ++report.inputs[input->name()];
        const bool held = runChecked(std::min(session_.now() + hold, end), report);
        // Released before the result is looked at, so a failed run does not leave the input
        // pressed either.
        input->release(session_);
        if (!held) break;
        if (progress && session_.now() >= nextProgress) {
            update();
            progress(report);
            // Moves on by one interval, however late the report: after a long gap the following
            // rounds report until it has caught up.
            nextProgress += every;
        }
    }
    // Also reached when the loop breaks off, so a failed run still tells its time and photos.
    update();
    return report;
}

// The order counts in both lists: that of the inputs decides which kind a random pick falls on,
// and that of the checks which failure is reported when several would fail in the same round.
void addAlbumSoak(Soak& soak) {
    soak.addInput(std::make_unique<TouchInput>());
    soak.addInput(std::make_unique<KeyInput>());
    soak.addInput(std::make_unique<ButtonInput>());
    soak.addCheck(std::make_unique<FatalEndCheck>(soak.session()));
    soak.addCheck(std::make_unique<StrictBoardCheck>());
    soak.addCheck(std::make_unique<HostMemoryCheck>());
}

}  // namespace emu
