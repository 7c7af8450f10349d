/*
 * Splits a command's text into words and matches them exactly, case and count included, to build a
 * MonitorCommand; whatever does not match gives nullopt.
 */
#include "debug/monitor_commands.h"

#include <charconv>
#include <vector>

namespace emu::gdb {

namespace {

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\n", i);
        if (start == std::string_view::npos) break;
        const std::size_t end = text.find_first_of(" \t\n", start);
        // For a last word `end` is npos, and substr() cuts the huge length down to the rest of the
        // text.
        out.push_back(text.substr(start, end - start));
        i = end == std::string_view::npos ? text.size() : end;
    }
    return out;
}

}  // namespace

std::optional<MonitorCommand> parseMonitorCommand(std::string_view text) {
    using Kind = MonitorCommand::Kind;
    const std::vector<std::string_view> w = words(text);
    if (w.empty()) return std::nullopt;
    if (w[0] == "reset" && w.size() <= 2) {
        const std::string_view mode = w.size() == 2 ? w[1] : "run";
        if (mode != "run" && mode != "halt" && mode != "init") return std::nullopt;
        // Both `run` and `init` set the flag; only `halt` leaves it false.
        return MonitorCommand{Kind::Reset, mode != "halt"};
    }
    if (w[0] == "halt" && w.size() == 1) return MonitorCommand{Kind::Halt};
    if (w[0] == "sleep" && w.size() == 2) {
        unsigned ms = 0;
        const auto [end, error] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), ms);
        // The whole word must be a number: "10ms" stops at the 'm', and "-5" or a value too large
        // for unsigned fails.
        if (error != std::errc() || end != w[1].data() + w[1].size()) return std::nullopt;
        return MonitorCommand{Kind::Sleep, false, milliseconds(ms)};
    }
    return std::nullopt;
}

}  // namespace emu::gdb
