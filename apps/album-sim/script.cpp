/*
 * Turns script text into a list of checked commands. The text is cut into lines and each line into
 * words; a parser made for that one line then reads the words from left to right and must use them
 * all up. The number helpers report bad input as an empty optional, the parser turns that into an
 * exception, and the outer loop puts the file name and line number in front of it. The first bad
 * line ends the parse, so a partial script is never returned.
 */
#include "script.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// Splits a line into words; a word in double quotes may hold spaces and
// the escapes \" \\ and \n.  A # outside quotes ends the line.
std::vector<std::string> words(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#') break;
        // A quote opens quoted text only where a word starts; inside a bare word it is an ordinary
        // character. The closing quote ends the word even with no space after it, so "a"b gives
        // the two words a and b.
        if (c == '"') {
            std::string w;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    w += e == 'n' ? '\n' : e;
                } else {
                    w += d;
                }
            }
            // The list returned here is empty, as it is for a blank line, so the caller has to
            // look at error first.
            if (!closed) {
                error = "unterminated quoted text";
                return {};
            }
            out.push_back(w);
            continue;
        }
        // A # ends a bare word even in its middle: shot#1.png gives shot and the rest is a
        // comment, so such a name needs quotes.
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#') ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

// 300ms becomes 300 × 1e9 = 3e11 ps; 2.5 and 2.5s both become 2.5e12 ps. The ms ending is tried
// first because it ends in s as well.
std::optional<emu::VirtualTime> parseTime(const std::string& w) {
    std::string number = w;
    double scale = 1e12;  // seconds in picoseconds
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        number.resize(number.size() - 2);
        scale = 1e9;
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
    }
    if (number.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(number.c_str(), &end);
    // The limit holds for the number before scaling: 1e6 s is 1e18 ps, which still fits the signed
    // 64 bits llround returns. The test of *end refuses trailing characters, and isfinite the inf
    // and nan that strtod accepts.
    if (*end || !std::isfinite(v) || v < 0 || v > 1e6) return std::nullopt;
    return static_cast<emu::VirtualTime>(std::llround(v * scale));
}

std::optional<int> parseInt(const std::string& w, int lo, int hi) {
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    // strtol reads an empty word as 0 with nothing left over, hence the separate test. A number
    // too large for long is clamped and then fails the small ranges used here.
    if (w.empty() || *end || v < lo || v > hi) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> parseHexDigit(const std::string& w) {
    if (w.size() != 1 || !std::isxdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
    return static_cast<int>(std::stoi(w, nullptr, 16));
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Parses the words of one line. The list must not be empty, since parse() looks at the first word
// at once. pos_ is the next word to read and only moves forward.
class LineParser {
public:
    explicit LineParser(std::vector<std::string> w) : w_(std::move(w)) {}

    Command parse() {
        Command c;
        if (lower(w_[0]) == "at") {
            if (w_.size() < 3) fail("'at' needs a time and a command");
            c.at = time(w_[1], "time");
            pos_ = 2;
        }
        std::string verb = lower(next("a command"));
        if (verb == "wait") {
            c.kind = Command::Kind::Wait;
            c.duration = time(next("a duration"), "duration");
        } else if (verb == "touch") {
            c.kind = Command::Kind::Touch;
            c.x = integer(next("x"), 0, 319, "x (0 to 319)");
            c.y = integer(next("y"), 0, 239, "y (0 to 239)");
            c.duration = optionalSuffix("for", kDefaultHold);
        } else if (verb == "key") {
            c.kind = Command::Kind::Key;
            auto k = parseHexDigit(next("a key"));
            // next() has already moved pos_ past the word, so pos_ - 1 quotes it as it was typed.
            if (!k) fail("a key is 0 to 9 or A to F, not '" + w_[pos_ - 1] + "'");
            c.key = *k;
            c.duration = optionalSuffix("for", kDefaultHold);
        } else if (verb == "button") {
            c.kind = Command::Kind::Button;
            std::string b = lower(next("left or right"));
            if (b != "left" && b != "right") fail("a button is left or right, not '" + w_[pos_ - 1] + "'");
            c.rightButton = b == "right";
            c.duration = optionalSuffix("for", kDefaultHold);
        } else if (verb == "screenshot") {
            c.kind = Command::Kind::Screenshot;
            c.text = next("a file name");
        } else if (verb == "expect") {
            std::string what = lower(next("digit or console"));
            if (what == "digit") {
                c.kind = Command::Kind::ExpectDigit;
                std::string v = next("a digit");
                if (lower(v) == "blank") {
                    c.digit = -1;
                } else if (auto d = parseHexDigit(v)) {
                    c.digit = *d;
                } else {
                    fail("a digit is 0 to 9, A to F or blank, not '" + v + "'");
                }
            } else if (what == "console") {
                c.kind = Command::Kind::ExpectConsole;
                c.text = next("the text (in double quotes when it has spaces)");
                // An empty text is found in any output, so the expectation would hold without
                // testing anything.
                if (c.text.empty()) fail("the expected console text is empty");
            } else {
                fail("expect digit or expect console, not 'expect " + what + "'");
            }
            // Without a suffix the duration is 0: the runner looks once and fails at once if the
            // expectation does not hold.
            c.duration = optionalSuffix("within", 0);
        } else if (verb == "quit") {
            c.kind = Command::Kind::Quit;
        } else {
            fail("unknown command '" + verb + "'");
        }
        // A misspelt suffix is caught here: in "key 5 fro 1s" optionalSuffix() leaves fro unread,
        // and the line is refused instead of running with the default hold.
        if (pos_ < w_.size()) fail("unexpected '" + w_[pos_] + "' after the command");
        return c;
    }

private:
    [[noreturn]] void fail(const std::string& m) { throw ScriptError(m); }
    const std::string& next(const char* what) {
        if (pos_ >= w_.size()) fail(std::string("missing ") + what);
        return w_[pos_++];
    }
    emu::VirtualTime time(const std::string& w, const char* what) {
        auto t = parseTime(w);
        if (!t) fail(std::string("bad ") + what + " '" + w + "' (seconds, or a number with s or ms)");
        return *t;
    }
    int integer(const std::string& w, int lo, int hi, const char* what) {
        auto v = parseInt(w, lo, hi);
        if (!v) fail(std::string("bad ") + what + ": '" + w + "'");
        return *v;
    }
    emu::VirtualTime optionalSuffix(const char* word, emu::VirtualTime fallback) {
        // Any other word stays unread for the caller; once the suffix word matches, a duration
        // must follow.
        if (pos_ >= w_.size() || lower(w_[pos_]) != word) return fallback;
        ++pos_;
        return time(next("a duration"), "duration");
    }

    std::vector<std::string> w_;
    std::size_t pos_ = 0;
};

}  // namespace

Script parseScript(const std::string& text, const std::string& file) {
    Script script{file, {}};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::optional<emu::VirtualTime> lastAt;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so that the numbers agree with a text editor's.
        ++number;
        auto where = [&] { return file + ":" + std::to_string(number) + ": "; };
        std::string error;
        std::vector<std::string> w = words(line, error);
        if (!error.empty()) throw ScriptError(where() + error);
        if (w.empty()) continue;
        Command c;
        try {
            c = LineParser(std::move(w)).parse();
        } catch (const ScriptError& e) {
            throw ScriptError(where() + e.what());
        }
        c.line = number;
        if (c.at) {
            // Equal times pass, so "at 2s" may follow "at 2s", while "at 1.5s" after it is
            // refused. Whether the waits and holds in between overrun a time shows only when the
            // script runs.
            if (lastAt && *c.at < *lastAt)
                throw ScriptError(where() + "'at' times must not go back (this one is before the previous 'at')");
            lastAt = c.at;
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

Script loadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw ScriptError(path + ": cannot open the script");
    std::ostringstream text;
    text << in.rdbuf();
    return parseScript(text.str(), path);
}

}  // namespace sim
