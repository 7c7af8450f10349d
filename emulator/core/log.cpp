#include "log.h"

#include <cstdio>

namespace emu {

namespace {

Log::Sink& defaultFaultHandler() {
    static Log::Sink handler;
    return handler;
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
    return line;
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
    if (!seen_.emplace(kind, text).second) return;
    LogEntry entry{kind, text, locator_ ? std::optional<LogWhere>(locator_()) : std::nullopt};
    entries_.push_back(entry);
    if (sink_) sink_(entry);
    if (!isFault(kind) || expected(text)) return;
    faults_.push_back(entry);
    if (faultHandler_) faultHandler_(entry);
}

bool Log::contains(const std::string& fragment) const {
    for (const auto& e : entries_)
        if (e.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace emu
