/*
 * Drives a session through virtual time in slices, looks at the checks after each slice, and gives
 * inputs drawn from one seeded generator. run() alternates random gaps with inputs, and inputs let
 * their own time pass through wait(), so both go through runChecked(). The first failure, from a
 * halt, a check or an input, stays in report_ and makes later waits return false, which ends the
 * input and then the run.
 */
#include "harness/album/soak.h"

#include <chrono>
#include <cstdio>

#include "harness/scenario.h"

namespace emu {

namespace {

// A steady clock, so setting the host's time does not distort the difference update() takes.
double wallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

// 7200 s of virtual time in 120 s of wall time is 2 hours over 2 minutes, so 1.
double SoakReport::speed() const { return wallSeconds > 0 ? toMilliseconds(reached) / 3.6e6 / (wallSeconds / 60) : 0; }

std::uint64_t SoakReport::checksMade() const {
    std::uint64_t n = 0;
    for (const auto& [name, count] : checks) n += count;
    return n;
}

std::string SoakReport::summary() const {
    char line[160];
    std::snprintf(line, sizeof line, "%s s of virtual time in %.1f s: %.2f virtual hours per wall minute\n",
                  secondsText(reached).c_str(), wallSeconds, speed());
    std::string text = line;
    text += "inputs:";
    for (const auto& [name, count] : inputs) text += " " + std::to_string(count) + " " + name;
    text += "\nphotos shown: " + std::to_string(photosShown) + "\nchecks made: " + std::to_string(checksMade());
    for (const auto& [name, count] : checks) text += ", " + std::to_string(count) + " " + name;
    text += "\n";
    for (const std::string& f : findings) text += f + "\n";
    text += passed ? "passed\n" : "FAILED " + failure + "\n";
    return text;
}

// options_ must be declared before session_ and random_, which are built from it.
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

void Soak::fail(const std::string& what) {
    // Keeps the first failure, so an input complaining while it unwinds does not replace the
    // cause.
    if (!report_.passed) return;
    report_.passed = false;
    report_.failure = "at " + secondsText(session_.now()) + " s: " + what;
}

bool Soak::runChecked(VirtualTime until) {
    until = std::min(until, options_.duration);
    while (report_.passed && session_.now() < until) {
        // With checkEvery at 1 s, a wait of 2.5 s runs as 1, 1 and 0.5 s, with the checks after
        // each.
        const VirtualTime next = std::min(until, session_.now() + options_.checkEvery);
        if (!session_.runUntil(next)) {
            fail(session_.haltMessage());
            break;
        }
        for (const auto& c : checks_) {
            ++report_.checks[c->name()];
            const std::string wrong = c->check(session_);
            if (wrong.empty()) continue;
            fail(c->name() + ": " + wrong);
            break;
        }
    }
    return report_.passed && session_.now() < options_.duration;
}

bool Soak::wait(VirtualTime duration) { return runChecked(session_.now() + duration); }

// The kind of the next input, in proportion to its rate.
SoakInput* Soak::pickInput(double rate) {
    // With mean gaps of 10 s and 30 s the first kind takes three quarters of the range, the second
    // the rest.
    double pick = std::uniform_real_distribution<double>(0, rate)(random_);
    for (const auto& in : inputs_) {
        pick -= 1.0 / static_cast<double>(in->meanGap());
        if (pick <= 0) return in.get();
    }
    // Rounding may leave a sliver above zero after the last subtraction; the last kind then takes
    // it.
    return inputs_.back().get();
}

void Soak::update() {
    report_.reached = session_.now();
    report_.wallSeconds = wallNow() - wallStart_;
    report_.photosShown = photos_;
}

SoakReport Soak::run(const std::function<void(const SoakReport&)>& progress, VirtualTime every) {
    wallStart_ = wallNow();
    report_ = {};
    VirtualTime nextProgress = every;
    double rate = 0;  // inputs per picosecond, all kinds together
    for (const auto& in : inputs_) rate += 1.0 / static_cast<double>(in->meanGap());
    // One exponential gap at the summed rate, then a pick by share, gives each kind its own mean.
    // The 1 only keeps the distribution valid when there are no inputs.
    std::exponential_distribution<double> gap(rate > 0 ? rate : 1);
    while (report_.passed && session_.now() < options_.duration) {
        // Before the album is up, the run only goes on; after it, each
        // input comes after a random gap.
        const bool inputDue = started_ && rate > 0;
        const VirtualTime after = inputDue ? static_cast<VirtualTime>(gap(random_)) : options_.checkEvery;
        if (!wait(after) || !inputDue) continue;
        SoakInput* input = pickInput(rate);
        if (input->give(*this)) ++report_.inputs[input->name()];
        if (progress && session_.now() >= nextProgress) {
            update();
            progress(report_);
            nextProgress += every;
        }
    }
    update();
    for (const auto& c : checks_)
        if (std::string f = c->findings(); !f.empty()) report_.findings.push_back(c->name() + ": " + f);
    return report_;
}

}  // namespace emu
