/*
 * Plays a script's commands against a session as a small state machine. advance() alternates
 * between running the session up to the wake time and calling step(), which does what is due now
 * and then sets a new wake time, moves to the next command or ends the run. The index, phase and
 * wake time outlive each call, so one command may span many calls. Once the status is no longer
 * Running, advance() only returns it.
 */
#include "script_runner.h"

#include "recorders.h"

namespace sim {

namespace {

constexpr emu::VirtualTime kExpectPoll = emu::milliseconds(1);

std::string digitName(int d) {
    // Blank has to leave before the lookup, where a negative code would index outside the string;
    // code 10 gives A.
    if (d < 0) return "blank";
    return std::string(1, "0123456789ABCDEF"[d]);
}

}  // namespace

ScriptRunner::ScriptRunner(Session& session, Script script) : session_(session), script_(std::move(script)) {
    // step() reads the current command without a bounds test, so an empty script must not start as
    // Running.
    if (script_.commands.empty()) status_ = Status::Finished;
}

void ScriptRunner::fail(const Command& c, const std::string& what) {
    status_ = Status::Failed;
    message_ = script_.file + ":" + std::to_string(c.line) + ": " + what;
}

void ScriptRunner::press(const Command& c, bool down) {
    switch (c.kind) {
        case Command::Kind::Touch:
            // The added half aims at the middle of the pixel: touch 10 20 goes to 10.5, 20.5.
            if (down)
                session_.touch(c.x + 0.5, c.y + 0.5);
            else
                session_.release();
            break;
        case Command::Kind::Key: session_.setKey(c.key, down); break;
        case Command::Kind::Button:
            session_.setButton(c.rightButton ? emu::Button::Right : emu::Button::Left, down);
            break;
        default: break;
    }
}

bool ScriptRunner::holds(const Command& c) {
    // The whole console text is searched, so output that came before this command counts too.
    if (c.kind == Command::Kind::ExpectConsole) return session_.console().find(c.text) != std::string::npos;
    const emu::SevenSegment& segs = session_.board().segs();
    if (c.digit < 0) return segs.blank();
    // A lit decimal point is a mismatch even when the digit is right, which is why observed()
    // mentions the point.
    return segs.digit() == c.digit && !segs.decimalPoint();
}

std::string ScriptRunner::observed(const Command& c) {
    if (c.kind == Command::Kind::ExpectConsole) {
        const std::string& text = session_.console();
        std::string tail = text.size() > 60 ? "..." + text.substr(text.size() - 60) : text;
        return "expected the console to contain \"" + c.text + "\"; it holds \"" + tail + "\"";
    }
    const emu::SevenSegment& segs = session_.board().segs();
    std::string seen = segs.blank() ? "blank" : std::string("'") + segs.character() + "'";
    if (!segs.blank() && segs.decimalPoint()) seen += " with the decimal point";
    return "expected the digit to show " + digitName(c.digit) + "; it shows " + seen;
}

// Moves the current command on by one phase at the current time.
void ScriptRunner::step() {
    const Command& c = script_.commands[index_];
    const emu::VirtualTime now = session_.now();
    // Waking at the present time lets advance() start the next command without virtual time
    // passing.
    auto next = [&] {
        ++index_;
        phase_ = 0;
        wake_ = now;
        if (index_ == script_.commands.size()) status_ = Status::Finished;
    };
    // The phase is raised before its work is done, so that the call after a wait goes on with what
    // follows. A command without `at` falls through to phase 1 in the same call, and an `at` equal
    // to the present time is still in time.
    if (phase_ == 0) {
        phase_ = 1;
        if (c.at) {
            if (*c.at < now) {
                fail(c, "'at " + std::to_string(emu::toMilliseconds(*c.at) / 1000.0) +
                            "' is already past: the script reached this line at " +
                            std::to_string(emu::toMilliseconds(now) / 1000.0) + " s");
                return;
            }
            wake_ = *c.at;
            return;
        }
    }
    if (phase_ == 1) {
        phase_ = 2;
        switch (c.kind) {
            case Command::Kind::Wait: wake_ = now + c.duration; return;
            case Command::Kind::Touch:
            case Command::Kind::Key:
            case Command::Kind::Button:
                press(c, true);
                wake_ = now + c.duration;
                return;
            case Command::Kind::Screenshot: try { writeLcdPng(c.text, session_.frame());
                } catch (const std::exception& e) {
                    fail(c, e.what());
                    return;
                }
                next();
                return;
            case Command::Kind::ExpectDigit:
            // There is no return here: control drops into the phase 2 switch, so the first look is
            // made at the moment the command starts.
            case Command::Kind::ExpectConsole: deadline_ = now + c.duration; break;
            case Command::Kind::Quit: status_ = Status::Quit; return;
        }
    }
    // Phase 2: the end of a wait or hold, or another look of an expect.
    switch (c.kind) {
        case Command::Kind::Touch:
        case Command::Kind::Key:
        case Command::Kind::Button: press(c, false); break;
        case Command::Kind::ExpectDigit:
        case Command::Kind::ExpectConsole:
            if (!holds(c)) {
                if (now >= deadline_) {
                    fail(c, observed(c));
                    return;
                }
                // The cap puts the last look at the deadline itself: within 2.5ms, started at 0,
                // looks at about 0, 1, 2 and 2.5 ms.
                wake_ = std::min(deadline_, now + kExpectPoll);
                return;
            }
            break;
        default: break;
    }
    next();
}

ScriptRunner::Status ScriptRunner::advance(emu::VirtualTime until) {
    while (status_ == Status::Running) {
        if (session_.now() < wake_) {
            if (!session_.runUntil(std::min(wake_, until))) {
                status_ = Status::Failed;
                message_ = session_.haltMessage();
                break;
            }
            // `until` came before the wake time, so the command stays pending for the next call.
            if (session_.now() < wake_) break;
        }
        step();
    }
    return status_;
}

}  // namespace sim
