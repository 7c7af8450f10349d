/*
 * Turns a script's text into a Scenario, line by line. words() splits a line, parseLine() takes
 * off an `at` prefix and finds the command in the scenarioCommands() table, and that entry's
 * parser reads the remaining words through a ScenarioArgs. An error at any depth is thrown by
 * refuse() as a ScenarioError, and parseScenario() catches it to put file and line in front.
 * Commands are only built and stored here; none is started.
 */
#include "harness/scenario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/file_bytes.h"

namespace emu {

namespace {

// Every error carries printable text: a NUL or a control byte of the
// script's would otherwise cut the message or reach the terminal raw.
[[noreturn]] void refuse(const std::string& message) { throw ScenarioError(printableText(message)); }

// Each byte goes to tolower as unsigned char, because a negative value other than EOF is undefined
// there and bytes of UTF-8 text may be negative as plain char.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits a line into words; a word in double quotes may hold spaces and
// the escapes \" \\ and \n.  A # outside quotes ends the line.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // This also skips the carriage return that getline leaves on a line ending in CR LF.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#') break;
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
            if (!closed) refuse("unterminated quoted text");
            // Pushed even when empty, so "" counts as a word and a command's parser can refuse it
            // by name.
            out.push_back(w);
            continue;
        }
        // Inside a bare word a quote is an ordinary character, but # still ends the word: `key
        // 5#x` gives key and 5.
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#') ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::vector<std::string> splitName(std::string_view name) {
    std::vector<std::string> out;
    std::istringstream in{std::string(name)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Whether the line's words from `first` on start with the command's name.
bool startsWith(const std::vector<std::string>& w, std::size_t first, const std::vector<std::string>& name) {
    // The subtraction is unsigned, so `first` must not lie beyond the end. parseLine() passes 0
    // for a line with words, or 2 after checking that there are at least three.
    if (w.size() - first < name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(w[first + i]) != name[i]) return false;
    return true;
}

// "unknown command 'jump'", or for a known first word, the commands that
// start with it: "expect digit or expect console, not 'expect led'".
[[noreturn]] void unknownCommand(const std::vector<std::string>& w, std::size_t first) {
    const std::string verb = lower(w[first]);
    std::vector<std::string> family;
    for (const ScenarioCommandType& t : scenarioCommands())
        if (splitName(t.name)[0] == verb) family.emplace_back(t.name);
    if (family.empty()) refuse("unknown command '" + verb + "'");
    std::string names;
    // Three names join as "a, b or c", two as "a or b"; a single one stands alone because i == 0
    // is tested first.
    for (std::size_t i = 0; i < family.size(); ++i)
        names += (i == 0 ? "" : i + 1 == family.size() ? " or " : ", ") + family[i];
    std::string seen = verb + (w.size() > first + 1 ? " " + lower(w[first + 1]) : "");
    refuse(names + ", not '" + seen + "'");
}

ScenarioLine parseLine(const std::vector<std::string>& w) {
    ScenarioLine line;
    std::size_t first = 0;
    if (lower(w[0]) == "at") {
        if (w.size() < 3) refuse("'at' needs a time and a command");
        line.at = parseScenarioTime(w[1]);
        if (!line.at) refuse("bad time '" + w[1] + "' (seconds, or a number with s or ms)");
        first = 2;
    }
    // The first match in table order wins, so a name that begins another name would have to stand
    // after the longer one.
    for (const ScenarioCommandType& type : scenarioCommands()) {
        const std::vector<std::string> name = splitName(type.name);
        if (!startsWith(w, first, name)) continue;
        ScenarioArgs args(std::vector<std::string>(w.begin() + static_cast<long>(first + name.size()), w.end()));
        line.command = type.parse(args);
        // Parsers take only the words they know. Whatever is left is refused here, so no parser
        // has to check for it.
        if (!args.atEnd()) args.fail("unexpected '" + args.word("") + "' after the command");
        return line;
    }
    unknownCommand(w, first);
}

}  // namespace

std::optional<VirtualTime> parseScenarioTime(const std::string& w) {
    std::string number = w;
    double scale = 1e12;  // seconds in picoseconds
    // "ms" is tested before "s", since 300ms ends in s too and would be left as 300m. The size
    // tests keep at least one character for the number.
    if (number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        number.resize(number.size() - 2);
        scale = 1e9;
    } else if (number.size() > 1 && number.back() == 's') {
        number.pop_back();
    }
    // Decimal digits with at most one point: no sign, exponent or hex.
    const auto digits = std::count_if(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto points = std::count(number.begin(), number.end(), '.');
    // Every character must be a digit or the one point: ".5" and "5." pass, while ".", "-1" and
    // "1e3" do not.
    if (digits == 0 || points > 1 || static_cast<std::size_t>(digits + points) != number.size()) return std::nullopt;
    const double v = std::strtod(number.c_str(), nullptr);
    // A million seconds is 1e18 ps, which still fits the 64-bit result of llround.
    if (v > 1e6) return std::nullopt;
    // Rounds, since a decimal fraction is often slightly off in binary and truncating could lose a
    // picosecond.
    return static_cast<VirtualTime>(std::llround(v * scale));
}

std::optional<int> parseHexDigit(const std::string& w) {
    // The size test comes first, so w[0] exists and stoi gets exactly one hex digit and cannot
    // throw.
    if (w.size() != 1 || !std::isxdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
    return static_cast<int>(std::stoi(w, nullptr, 16));
}

void ScenarioArgs::fail(const std::string& message) const { refuse(message); }

// The reference points into words_, which no method changes, so it stays valid while later words
// are read, as long as this object lives.
const std::string& ScenarioArgs::word(const char* what) {
    if (atEnd()) fail(std::string("missing ") + what);
    return words_[pos_++];
}

std::string ScenarioArgs::keyword(const char* what) { return lower(word(what)); }

int ScenarioArgs::integer(const char* name, int lo, int hi) {
    const std::string& w = word(name);
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    // *end catches trailing characters, as in "12x". The empty word needs its own test, because
    // strtol gives 0 for it with *end at the terminator.
    if (w.empty() || *end || v < lo || v > hi)
        fail(std::string("bad ") + name + " (" + std::to_string(lo) + " to " + std::to_string(hi) + "): '" + w + "'");
    return static_cast<int>(v);
}

VirtualTime ScenarioArgs::duration() {
    const std::string& w = word("a duration");
    auto t = parseScenarioTime(w);
    if (!t) fail("bad duration '" + w + "' (seconds, or a number with s or ms)");
    return *t;
}

// Once the keyword is there the duration is required: `for` as the last word fails with "missing a
// duration" instead of using the fallback.
VirtualTime ScenarioArgs::optionalDuration(const char* keyword, VirtualTime fallback) {
    if (!optionalKeyword(keyword)) return fallback;
    return duration();
}

// A word that does not match stays unread for the next reader, or for parseLine() to refuse.
bool ScenarioArgs::optionalKeyword(const char* keyword) {
    if (atEnd() || lower(words_[pos_]) != keyword) return false;
    ++pos_;
    return true;
}

std::string printableText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 sequence starting here, 0 if none.
        std::size_t length = c < 0x80             ? 1
                             : (c & 0xe0) == 0xc0 ? 2
                             : (c & 0xf0) == 0xe0 ? 3
                             : (c & 0xf8) == 0xf0 ? 4
                                                  : 0;
        if (length > 1 && (c == 0xc0 || c == 0xc1 || c > 0xf4)) length = 0;  // overlong or beyond U+10FFFF
        // A missing or wrong continuation byte sets length to 0, which also ends this loop.
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) length = 0;
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (length == 1 && ((c >= 0x20 && c != 0x7f) || c == '\n' || c == '\t')) {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for the backslash, the x, two hex digits and the terminating NUL.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
        // Only one byte of a malformed sequence is consumed, so what follows is judged afresh: the
        // bytes C3 41 come out as \xc3A.
        ++i;
    }
    return out;
}

std::string secondsText(VirtualTime t) {
    constexpr VirtualTime kPicosPerSecond = 1000 * kPicosPerMilli;
    char text[40];
    // Integer division and remainder keep every picosecond, which a double could not for long
    // times. The fraction is padded to 12 digits, so 1 ns is 0.000000001000 before trimming.
    std::snprintf(text, sizeof text, "%llu.%012llu", static_cast<unsigned long long>(t / kPicosPerSecond),
                  static_cast<unsigned long long>(t % kPicosPerSecond));
    std::string s = text;
    // The point stops the trimming, so zeros of the whole part survive: 10.000000000000 becomes
    // "10." and then "10".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

Scenario parseScenario(const std::string& text, const std::string& file) {
    Scenario scenario{file, {}};
    constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
    std::istringstream in(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text);
    std::string textLine;
    int number = 0;
    std::optional<VirtualTime> lastAt;
    while (std::getline(in, textLine)) {
        ++number;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        ScenarioLine line;
        try {
            std::vector<std::string> w = words(textLine);
            // The number has been counted already, so blank and comment lines keep later line
            // numbers right.
            if (w.empty()) continue;
            line = parseLine(w);
        } catch (const ScenarioError& e) {
            // The inner message is printable already, and a second pass leaves its escapes alone
            // as they are plain ASCII; the file name is what still needs it.
            throw ScenarioError(printableText(where + e.what()));
        }
        line.number = number;
        if (line.at) {
            // Equal times are allowed. Only `at` times are compared, so the time that waits and
            // holds in between will take is not counted.
            if (lastAt && *line.at < *lastAt)
                throw ScenarioError(printableText(where) +
                                    "'at' times must not go back (this one is before the previous 'at')");
            lastAt = line.at;
        }
        scenario.lines.push_back(std::move(line));
    }
    return scenario;
}

Scenario loadScenario(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // A FileError is turned into a ScenarioError, so a caller has one type to catch for unreadable
    // files and bad scripts; this message has no line number.
    try {
        bytes = readFileBytes(path, kMaxScenarioSize);
    } catch (const FileError& e) {
        throw ScenarioError(printableText(e.what()));
    }
    return parseScenario(std::string(bytes.begin(), bytes.end()), path);
}

}  // namespace emu
