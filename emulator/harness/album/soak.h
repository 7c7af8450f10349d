// A soak run: the album from reset for a long virtual time under seeded
// random input at a person's pace, checked throughout.
//
// The run is a function of its options alone (the emulator is
// deterministic and the inputs come from a generator seeded with
// `seed`), so a seed that fails fails again, at the same virtual time.
//
// What is given and what is checked are two tables that grow with the
// album: each input (a touch, a key, a push button, an order switch,
// leaving the menus) is a SoakInput with its mean rate; each check (the
// firmware's fatal ends, the strict board, the host's memory, the music,
// the menus' way back to the slideshow) a SoakCheck looked at every
// `checkEvery`.  The album's own are in soak_album.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness/session.h"

namespace emu {

using SoakRandom = std::mt19937_64;
class Soak;

// One kind of input a person gives.
class SoakInput {
public:
    virtual ~SoakInput() = default;
    virtual std::string name() const = 0;
    // The mean virtual time between two of these (they come at random,
    // exponentially spaced).
    virtual VirtualTime meanGap() const = 0;
    // Gives one now, letting time pass with soak.wait() while it lasts (a
    // press held, a sequence of them); no other input comes meanwhile.
    // False when it does not apply to what the album does now: it is then
    // not given and not counted.
    virtual bool give(Soak& soak) = 0;
};

// One property that must hold all through the run.
class SoakCheck {
public:
    virtual ~SoakCheck() = default;
    virtual std::string name() const = 0;
    // Empty while it holds, else what is wrong.
    virtual std::string check(Session& session) = 0;
    // What it saw over the run, for the report (one line, or none).
    virtual std::string findings() const { return {}; }
};

struct SoakOptions {
    std::uint64_t seed = 1;
    VirtualTime duration = seconds(180);
    // The checks are looked at once every this much virtual time: the run
    // goes to the board in slices this long (shorter while an input is
    // held).
    VirtualTime checkEvery = seconds(1);
    // Inputs start once the album shows its main menu or its first photo
    // (after the touchscreen's calibration, which the session's host finger
    // answers).
    SessionOptions session;
};

struct SoakReport {
    bool passed = true;
    std::string failure;  // "at T s: check: what", when it failed
    VirtualTime reached = 0;
    double wallSeconds = 0;
    std::map<std::string, std::uint64_t> inputs;  // given, by name
    std::uint64_t photosShown = 0;
    std::map<std::string, std::uint64_t> checks;  // looks taken, by check
    std::vector<std::string> findings;            // the checks' own lines
    // Virtual hours per wall minute.
    double speed() const;
    std::uint64_t checksMade() const;
    // The lines album-soak prints.
    std::string summary() const;
};

class Soak {
public:
    explicit Soak(SoakOptions options);
    ~Soak();

    void addInput(std::unique_ptr<SoakInput> input) { inputs_.push_back(std::move(input)); }
    void addCheck(std::unique_ptr<SoakCheck> check) { checks_.push_back(std::move(check)); }
    Session& session() { return session_; }
    SoakRandom& random() { return random_; }

    // Runs to the end or the first failure; `progress` is told of the
    // report every `every` of virtual time.
    SoakReport run(const std::function<void(const SoakReport&)>& progress = {}, VirtualTime every = seconds(600));

    // For inputs: lets `duration` of virtual time pass under the checks
    // (never past the run's end).  False once the run has failed or ended:
    // the input then returns at once.
    bool wait(VirtualTime duration);
    // For inputs: ends the run as failed, `what` saying why.
    void fail(const std::string& what);

private:
    bool runChecked(VirtualTime until);
    SoakInput* pickInput(double rate);
    void update();

    SoakOptions options_;
    Session session_;
    SoakRandom random_;
    std::vector<std::unique_ptr<SoakInput>> inputs_;
    std::vector<std::unique_ptr<SoakCheck>> checks_;
    SoakReport report_;
    double wallStart_ = 0;
    std::uint64_t photos_ = 0;
    bool started_ = false;  // the main menu or the first photo has shown
};

// The inputs and checks of this build of the album (soak_album.cpp).
void addAlbumSoak(Soak& soak);

}  // namespace emu
