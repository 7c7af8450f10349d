// The emulator's log.
//
// Two headings keep the kinds of gap apart, as QEMU does: a guest error is
// something the firmware did that the real chip would not accept (an access
// to an address nothing answers, a bad offset inside a block); an
// unimplemented feature is a register or bit the chip has and the model does
// not.  Each distinct message is kept once, so a polling loop cannot flood
// the log, and reaches the sink (stderr by default) when first seen.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace emu {

enum class LogKind { GuestError, Unimplemented, Info };

struct LogEntry {
    LogKind kind;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

    Log();

    // Records `text` under `kind` unless the same entry was recorded before.
    void once(LogKind kind, const std::string& text);

    void setSink(Sink sink) { sink_ = std::move(sink); }
    const std::vector<LogEntry>& entries() const { return entries_; }
    bool contains(const std::string& fragment) const;

private:
    std::set<std::pair<LogKind, std::string>> seen_;
    std::vector<LogEntry> entries_;
    Sink sink_;
};

const char* toString(LogKind kind);

}  // namespace emu
