// The emulator's log.
//
// Two headings keep the kinds of gap apart, as QEMU does: a guest error is
// something the firmware did that the real chip would not accept or that
// this board cannot serve (an access to an address nothing answers, a bad
// offset inside a block, a device used without its pins); an unimplemented
// feature is a register or bit the chip has and the model does not.  Each
// distinct message is kept once, so a polling loop cannot flood the log, and
// reaches the sink (stderr by default) when first seen.  Every entry records
// where the firmware was: its PC, the symbol there and the virtual time.
//
// The strict board: guest errors and unimplemented features are faults.  A
// test or scenario run fails on the first one it causes (faults(), or a
// fault handler told of each as it happens), unless it declared it with
// expectFault(): a test that provokes one on purpose.  Faults are kept apart
// from the other entries, so a bound on the log's size can drop other
// entries without losing what fails a run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/time.h"

namespace emu {

enum class LogKind { GuestError, Unimplemented, Info };

// Where the firmware was when an entry was recorded.
struct LogWhere {
    std::uint32_t pc = 0;
    std::string symbol;  // "function+offset", or the address without a program
    VirtualTime time = 0;
};

struct LogEntry {
    LogKind kind;
    std::string text;
    std::optional<LogWhere> where;  // none for a log that no board placed
};

class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;
    using Locator = std::function<LogWhere()>;

    Log();

    // Records `text` under `kind` unless the same entry was recorded before.
    void once(LogKind kind, const std::string& text);

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Says where the firmware is, for each entry (set by the board).
    void setLocator(Locator locator) { locator_ = std::move(locator); }
    const std::vector<LogEntry>& entries() const { return entries_; }
    bool contains(const std::string& fragment) const;

    // A fault whose text contains `fragment` is expected: it is recorded,
    // but neither counted in faults() nor passed to the fault handler.
    void expectFault(std::string fragment) { expected_.push_back(std::move(fragment)); }
    // The faults not expected, in the order they happened.
    const std::vector<LogEntry>& faults() const { return faults_; }
    // Called with each fault not expected, as it is recorded.
    void setFaultHandler(Sink handler) { faultHandler_ = std::move(handler); }
    // The fault handler of every Log made from now on (a test binary's way
    // to make every board it runs strict).
    static void setDefaultFaultHandler(Sink handler);

private:
    bool expected(const std::string& text) const;

    std::set<std::pair<LogKind, std::string>> seen_;
    std::vector<LogEntry> entries_;
    std::vector<LogEntry> faults_;
    std::vector<std::string> expected_;
    Sink sink_;
    Sink faultHandler_;
    Locator locator_;
};

const char* toString(LogKind kind);
bool isFault(LogKind kind);
// One line: "[guest error] text (pc 0x0c1001a4 lcd_init+0x24, 12.345 ms)".
std::string describe(const LogEntry& entry);

}  // namespace emu
