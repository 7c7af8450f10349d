// The emulator's log.
//
// Two headings keep the kinds of gap apart, as QEMU does: a guest error is
// something the firmware did that the real chip would not accept or that
// this board cannot serve (an access to an address nothing answers, a bad
// offset inside a block, a device used without its pins); an unimplemented
// feature is a register or bit the chip has and the model does not.  Every
// entry records where the firmware was: its PC, the symbol there and the
// virtual time.
//
// Bounded: a message is kept once per kind and site, and its repeats are
// only counted.  Its kind is its text with the numbers taken out (the
// addresses, offsets, counts and times that change from one repeat to the
// next: "unit from 0x0c000000 to 0x30000000" and "unit from 0x0c000004 to
// 0x30000004" are one kind), its site the PC the firmware was at (a log that
// no board placed has no sites: there only the same text repeats).  The
// entry keeps the first occurrence's full text and place and counts the
// others, so that a loop writing an unmodelled register a million times, or
// a runaway DMA whose every unit names new addresses, holds one entry.  Past
// kMaxEntries entries (texts cut at kMaxText characters) new kinds are
// dropped and only counted: the log's memory is bounded whatever the
// firmware does.  The sink (stderr by default) is told of each entry when it
// is first seen, and once when the log fills up.
//
// The strict board: guest errors and unimplemented features are faults.  A
// test or scenario run fails on the first one it causes (faults(), or a
// fault handler told of each as it happens), unless it declared it with
// expectFault(): a test that provokes one on purpose.  Faults are kept apart
// from the other entries, with a bound of their own, so that a log filled
// by other entries still keeps what fails a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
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
    std::string text;               // the first occurrence's
    std::optional<LogWhere> where;  // the first occurrence's; none for a log that no board placed
    std::uint64_t count = 1;        // occurrences of its kind of message at its site
};

class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;
    using Locator = std::function<LogWhere()>;

    static constexpr std::size_t kMaxEntries = 1024;
    static constexpr std::size_t kMaxFaults = 256;
    static constexpr std::size_t kMaxText = 512;

    Log();

    // Records `text` under `kind`, or counts it if its kind of message was
    // recorded before at the same site.
    void once(LogKind kind, const std::string& text);

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Says where the firmware is, for each entry (set by the board).
    void setLocator(Locator locator) { locator_ = std::move(locator); }
    const std::vector<LogEntry>& entries() const { return entries_; }
    bool contains(const std::string& fragment) const;
    // Messages not kept because the log was full.
    std::uint64_t dropped() const { return dropped_; }
    // The memory the entries' texts and places take, in bytes.
    std::size_t bytes() const { return bytes_; }
    // The entries that repeated, with their counts, and the dropped
    // messages: one line each, empty when nothing repeated or was dropped.
    std::string repeats() const;

    // A fault whose text contains `fragment` is expected: it is recorded,
    // but neither counted in faults() nor passed to the fault handler.
    void expectFault(std::string fragment) { expected_.push_back(std::move(fragment)); }
    // The faults not expected, in the order they happened.
    const std::vector<LogEntry>& faults() const { return faults_; }
    // Called with each fault not expected, as it is first recorded.
    void setFaultHandler(Sink handler) { faultHandler_ = std::move(handler); }
    // The fault handler of every Log made from now on (a test binary's way
    // to make every board it runs strict).
    static void setDefaultFaultHandler(Sink handler);

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    // Where one kind of message at one site is kept.
    struct Slot {
        std::size_t entry = kNone;
        std::size_t fault = kNone;
    };

    bool expected(const std::string& text) const;
    void keep(const std::string& key, LogEntry entry);

    std::unordered_map<std::string, Slot> slots_;  // by kind, site and text without numbers
    std::vector<LogEntry> entries_;
    std::vector<LogEntry> faults_;
    std::vector<std::string> expected_;
    std::uint64_t dropped_ = 0;
    std::size_t bytes_ = 0;
    Sink sink_;
    Sink faultHandler_;
    Locator locator_;
};

const char* toString(LogKind kind);
bool isFault(LogKind kind);
// One line: "[guest error] text (pc 0x0c1001a4 lcd_init+0x24, 12.345 ms)",
// followed by "; 41 more like it" when the entry repeated.
std::string describe(const LogEntry& entry);
// `text` with every number (decimal or 0x hex, standing alone or after a
// sign, not inside a name such as "bdma0") replaced by '#'.
std::string withoutNumbers(const std::string& text);

}  // namespace emu
