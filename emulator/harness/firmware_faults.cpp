#include "harness/firmware_faults.h"

#include <algorithm>

#include "board/bootrom/layout.h"
#include "harness/scenario.h"

namespace emu {

namespace {

constexpr const char* kFatalMessage = "*** ERROR FATAL";

// The line of the console that holds the fatal message (the handler's name
// follows it), cut at a length a report can show.
std::string fatalLine(const std::string& console, std::size_t at) {
    std::size_t end = console.find('\n', at);
    return printableText(
        console.substr(at, std::min<std::size_t>(end == std::string::npos ? console.size() - at : end - at, 80)));
}

}  // namespace

std::string describe(const FirmwareFault& f) {
    return "at " + secondsText(f.time) + " s: " + f.what + " (pc " + hex32(f.pc) + " " + f.symbol + ")";
}

bool FirmwareFaults::endedFatally() const {
    return std::any_of(seen_.begin(), seen_.end(), [](const FirmwareFault& f) { return f.fatal; });
}

void FirmwareFaults::report(FirmwareFault::Kind kind, bool fatal, std::string what, std::vector<FirmwareFault>& out) {
    for (const FirmwareFault& f : seen_)
        if (f.kind == kind) return;
    S3cev40& board = session_.board();
    const std::uint32_t pc = board.cpu().pc();
    seen_.push_back({kind, fatal, std::move(what), session_.now(), pc, board.describe(pc)});
    out.push_back(seen_.back());
}

std::vector<FirmwareFault> FirmwareFaults::poll() {
    using Kind = FirmwareFault::Kind;
    std::vector<FirmwareFault> out;
    S3cev40& board = session_.board();
    const std::string& console = session_.console();
    if (auto at = console.find(kFatalMessage); at != std::string::npos)
        report(Kind::FatalMessage, true, "the firmware's fatal message \"" + fatalLine(console, at) + "\"", out);
    const SevenSegment& segs = board.segs();
    if (!segs.blank() && segs.character() == 'E' && !segs.decimalPoint())
        report(Kind::CheckFailed, true, "E on the digit (a check failed)", out);
    if (session_.halted()) report(Kind::Halted, true, "the core halted: " + session_.haltMessage(), out);
    if (board.cpu().pc() == BOOTROM_HALT)
        report(Kind::ReturnedFromMain, true, "main returned (the core waits in the boot ROM's halt loop)", out);
    if (board.restarts() > 0) report(Kind::WatchdogReset, false, "a watchdog reset", out);
    if (board.restarts() >= kResetLoop)
        report(Kind::ResetLoop, true, "a reset loop (" + std::to_string(board.restarts()) + " watchdog resets)", out);
    return out;
}

}  // namespace emu
