// A soak run: the album from reset for a long virtual time under seeded
// random input at a person's pace, checked throughout.
//
// The run is a function of its options alone (the emulator is
// deterministic and the inputs come from a generator seeded with
// `seed`), so a seed that fails fails again, at the same virtual time.
//
// What is given and what is checked are two tables that grow with the
// album: each input (a touch, a key, a push button) is a SoakInput with
// its mean rate; each check (the firmware's fatal ends, the strict board's
// faults, the host's memory) a SoakCheck looked at every `checkEvery`.
// The menus and the music add theirs with addInput() and addCheck().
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

// One kind of input a person gives.
class SoakInput {
public:
    virtual ~SoakInput() = default;
    virtual std::string name() const = 0;
    // The mean virtual time between two of these (they come at random,
    // exponentially spaced).
    virtual VirtualTime meanGap() const = 0;
    // Gives one now (a press); returns how long it is held.
    virtual VirtualTime press(Session& session, SoakRandom& random) = 0;
    virtual void release(Session& session) = 0;
};

// One property that must hold all through the run.
class SoakCheck {
public:
    virtual ~SoakCheck() = default;
    virtual std::string name() const = 0;
    // Empty while it holds, else what is wrong.
    virtual std::string check(Session& session) = 0;
};

struct SoakOptions {
    std::uint64_t seed = 1;
    VirtualTime duration = seconds(180);
    VirtualTime checkEvery = seconds(1);
    // Inputs start once the album shows its main menu or its first photo
    // (after the touchscreen's calibration, which a host finger answers).
    SessionOptions session;
};

struct SoakReport {
    bool passed = true;
    std::string failure;  // "at T s: check: what", when it failed
    VirtualTime reached = 0;
    double wallSeconds = 0;
    std::map<std::string, std::uint64_t> inputs;  // given, by name
    std::uint64_t photosShown = 0;
    std::uint64_t checks = 0;  // looks taken, all checks together
    // Virtual hours per wall minute.
    double speed() const;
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

    // Runs to the end or the first failed check; `progress` is told of the
    // report every `every` of virtual time.
    SoakReport run(const std::function<void(const SoakReport&)>& progress = {}, VirtualTime every = seconds(600));

private:
    bool runChecked(VirtualTime until, SoakReport& report);

    SoakOptions options_;
    Session session_;
    SoakRandom random_;
    std::vector<std::unique_ptr<SoakInput>> inputs_;
    std::vector<std::unique_ptr<SoakCheck>> checks_;
    std::uint64_t photos_ = 0;
    bool started_ = false;  // the main menu or the first photo has shown
};

// The inputs and checks of this build of the album: touches anywhere on the
// LCD, keypad keys, push buttons; the firmware's fatal ends
// (firmware_faults.h), the strict board's faults (the log's guest errors
// and unmodelled features) and the host's memory staying flat.
void addAlbumSoak(Soak& soak);

}  // namespace emu
