/*
 * Folds repeated messages into bounded lists of entries and faults. once() cuts the text, builds a
 * key from kind, site and number-free text, and either bumps the counts its slot points to or
 * hands a new entry to keep(). keep() stores it where there is room, files the slot under the key
 * and tells the sink and the fault handler. Slots hold indices into entries_ and faults_, so both
 * vectors may only grow: removing or reordering elements would send counts to the wrong message.
 */
#include "log.h"

#include <cctype>
#include <cstdio>

namespace emu {

namespace {

// A function-local static, built at first use, so that code running before main() can already set
// it or make a Log.
Log::Sink& defaultFaultHandler() {
    static Log::Sink handler;
    return handler;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)); }

// What one entry's strings and bookkeeping take.
std::size_t footprint(const LogEntry& e, const std::string& key) {
    return sizeof(LogEntry) + e.text.size() + (e.where ? e.where->symbol.size() : 0) + key.size() +
           sizeof(std::pair<std::string, std::size_t>);
}

}  // namespace

const char* toString(LogKind kind) {
    switch (kind) {
        case LogKind::GuestError: return "guest error";
        case LogKind::Unimplemented: return "unimplemented";
        case LogKind::Info: return "info";
    }
    return "?";
}

bool isFault(LogKind kind) { return kind == LogKind::GuestError || kind == LogKind::Unimplemented; }

std::string describe(const LogEntry& e) {
    std::string line = std::string("[") + toString(e.kind) + "] " + e.text;
    if (e.where) {
        char place[96];
        std::snprintf(place, sizeof place, " (pc 0x%08x %s, %.3f ms)", e.where->pc, e.where->symbol.c_str(),
                      toMilliseconds(e.where->time));
        line += place;
    }
    if (e.count > 1) line += "; " + std::to_string(e.count - 1) + " more like it";
    return line;
}

std::string withoutNumbers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A digit after a letter, digit or underscore belongs to a name: "bdma0 took 12.5 ms at
        // 0x0c000000" becomes "bdma0 took # ms at #".
        if (!isDigit(text[i]) || (i > 0 && isWordChar(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        if (text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            isHexDigit(text[i + 2])) {
            for (i += 2; i < text.size() && isHexDigit(text[i]);) ++i;
        } else {
            while (i < text.size() && isDigit(text[i])) ++i;
            // A dot counts only before a digit, so a full stop after a number survives.
            if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]))
                for (++i; i < text.size() && isDigit(text[i]);) ++i;
        }
        out += '#';
    }
    return out;
}

Log::Log()
    : sink_([](const LogEntry& e) { std::fprintf(stderr, "%s\n", describe(e).c_str()); }),
      faultHandler_(defaultFaultHandler()) {}

void Log::setDefaultFaultHandler(Sink handler) { defaultFaultHandler() = std::move(handler); }

bool Log::expected(const std::string& text) const {
    for (const auto& fragment : expected_)
        if (text.find(fragment) != std::string::npos) return true;
    return false;
}

void Log::once(LogKind kind, const std::string& text) {
    std::optional<LogWhere> where = locator_ ? std::optional<LogWhere>(locator_()) : std::nullopt;
    // Cut before the key is built, so that keys are bounded too: 600 characters become 509 and
    // three dots.
    std::string cut = text.size() > kMaxText ? text.substr(0, kMaxText - 3) + "..." : text;
    // Without a site (a log no board placed) only the same text repeats.
    char site[16] = "-";
    if (where) std::snprintf(site, sizeof site, "%08x", where->pc);
    // A guest error "read at 0x10" at PC 0x0c1001a4 gets the key "00c1001a4read at #".
    std::string key = std::to_string(static_cast<int>(kind)) + site + (where ? withoutNumbers(cut) : cut);
    if (auto it = slots_.find(key); it != slots_.end()) {
        if (it->second.entry != kNone) ++entries_[it->second.entry].count;
        if (it->second.fault != kNone) ++faults_[it->second.fault].count;
        if (it->second.entry == kNone) ++dropped_;
        return;
    }
    keep(key, LogEntry{kind, std::move(cut), std::move(where)});
}

// Keeps a kind of message seen for the first time, in the entries while
// they have room and among the faults if it is one not expected.
void Log::keep(const std::string& key, LogEntry entry) {
    // Judged once, at the first occurrence: expectFault() called later does not take a recorded
    // fault back.
    const bool fault = isFault(entry.kind) && !expected(entry.text);
    Slot slot;
    if (entries_.size() < kMaxEntries) {
        slot.entry = entries_.size();
        entries_.push_back(entry);
        bytes_ += footprint(entry, key);
        if (sink_) sink_(entry);
    } else {
        // The notice goes to the sink alone, at the first drop; it is not an entry.
        if (dropped_++ == 0 && sink_)
            sink_({LogEntry{LogKind::Info,
                            "the log is full (" + std::to_string(kMaxEntries) +
                                " kinds of message): new ones are counted, not kept",
                            std::nullopt}});
    }
    if (fault && faults_.size() < kMaxFaults) {
        slot.fault = faults_.size();
        faults_.push_back(entry);
        bytes_ += footprint(entry, key);
    }
    // A message kept nowhere gets no slot, which bounds the table at 1024 + 256 = 1280 keys; its
    // repeats come back here and count as dropped.
    if (slot.entry != kNone || slot.fault != kNone) slots_.emplace(key, slot);
    // Last, so that the handler finds the fault already in faults() and its slot filed, even if it
    // throws.
    if (slot.fault != kNone && faultHandler_) faultHandler_(entry);
}

bool Log::contains(const std::string& fragment) const {
    for (const auto& e : entries_)
        if (e.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::string Log::repeats() const {
    std::string out;
    for (const auto& e : entries_)
        if (e.count > 1) out += describe(e) + "\n";
    if (dropped_ > 0) out += std::to_string(dropped_) + " more messages dropped (the log was full)\n";
    return out;
}

}  // namespace emu
