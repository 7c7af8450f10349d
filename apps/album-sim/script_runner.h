// Runs a scenario (script.h) on a session, in virtual time.
//
// The runner is advanced in steps (advance(until)), so that the window can
// pace it against the wall clock and the headless loop can run it flat
// out; inputs happen at their virtual times whatever the steps (at the first
// instruction boundary at or after them, the core's granularity).  A
// touch, key or button is held for its duration and released before the
// next command.  `expect ... within D` looks again every millisecond of
// virtual time until it holds or D has passed.  A failed expectation, or an
// `at` time already passed when its line is reached, ends the run with
// FILE:LINE: message.
#pragma once

#include <string>

#include "script.h"
#include "session.h"

namespace sim {

class ScriptRunner {
public:
    enum class Status { Running, Finished, Quit, Failed };

    ScriptRunner(Session& session, Script script);

    // Runs the board and the script up to virtual time `until`, or less if
    // the script ends, quits or fails first.
    Status advance(emu::VirtualTime until);
    Status status() const { return status_; }
    // Why the run failed (or the halt message of the core).
    const std::string& message() const { return message_; }

private:
    void step();
    void fail(const Command& c, const std::string& what);
    bool holds(const Command& c);
    std::string observed(const Command& c);
    void press(const Command& c, bool down);

    Session& session_;
    Script script_;
    std::size_t index_ = 0;
    int phase_ = 0;                  // 0: not started, 1: waited for `at`, 2: in progress
    emu::VirtualTime wake_ = 0;      // when the current command goes on
    emu::VirtualTime deadline_ = 0;  // end of an `expect ... within`
    Status status_ = Status::Running;
    std::string message_;
};

}  // namespace sim
