#include "log.h"

#include <cstdio>

namespace emu {

const char* toString(LogKind kind) {
    switch (kind) {
        case LogKind::GuestError: return "guest error";
        case LogKind::Unimplemented: return "unimplemented";
        case LogKind::Info: return "info";
    }
    return "?";
}

Log::Log() : sink_([](const LogEntry& e) { std::fprintf(stderr, "[%s] %s\n", toString(e.kind), e.text.c_str()); }) {}

void Log::once(LogKind kind, const std::string& text) {
    if (!seen_.emplace(kind, text).second) return;
    entries_.push_back({kind, text});
    if (sink_) sink_(entries_.back());
}

bool Log::contains(const std::string& fragment) const {
    for (const auto& e : entries_)
        if (e.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace emu
