#include "harness/firmware_faults.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "board/bootrom/layout.h"
#include "harness/scenario.h"

namespace emu {

namespace {

constexpr const char* kFatalMessage = "*** ERROR FATAL";

// The firmware's names of the vector table's interrupt slots, by source bit.
constexpr const char* kSourceSlots[] = {"ADC",    "RTC",      "UTXD1",  "UTXD0",  "SIO",    "IIC",    "URXD1",
                                        "URXD0",  "TIMER5",   "TIMER4", "TIMER3", "TIMER2", "TIMER1", "TIMER0",
                                        "UERR01", "WDT",      "BDMA1",  "BDMA0",  "ZDMA1",  "ZDMA0",  "TICK",
                                        "PB",     "ETHERNET", "TS",     "KEYPAD", "USB"};

// What came to the boot ROM's vector `vector` ("an undefined instruction",
// "the TIMER0 interrupt") and the name of the slot it goes through.
std::pair<std::string, std::string> exceptionAndSlot(Exception kind, std::uint32_t vector) {
    if (vector >= BOOTROM_SOURCE_VECTOR(0) && vector < BOOTROM_SOURCE_VECTOR(std::size(kSourceSlots))) {
        const std::string source = kSourceSlots[(vector - BOOTROM_SOURCE_VECTOR(0)) / 4];
        return {"the " + source + " interrupt", "pISR_" + source};
    }
    switch (kind) {
        case Exception::Undefined: return {"an undefined instruction", "pISR_UNDEF"};
        case Exception::Swi: return {"a software interrupt", "pISR_SWI"};
        case Exception::PrefetchAbort: return {"a prefetch abort", "pISR_PABORT"};
        case Exception::DataAbort: return {"a data abort", "pISR_DABORT"};
        case Exception::Irq: return {"an IRQ", "pISR_IRQ"};
        case Exception::Fiq: return {"an FIQ", "pISR_FIQ"};
        case Exception::Reset: break;
    }
    return {"a reset", "pISR_RESET"};
}

// The instruction an exception came from, from the LR the core gave it: the
// one that faulted, or for an interrupt the one it came before.
std::uint32_t origin(Exception kind, std::uint32_t lr, bool thumb) {
    switch (kind) {
        case Exception::DataAbort: return lr - 8;
        case Exception::Undefined:
        case Exception::Swi: return lr - (thumb ? 2 : 4);
        default: return lr - 4;
    }
}

// Whether the console line from `at` is whole: a line break ends it, or
// UART0 has nothing more to send (the fatal message ends with the
// handler's name and no line break, and is sent a character at a time).
bool lineSent(S3cev40& board, const std::string& console, std::size_t at) {
    constexpr std::uint32_t kTransmitterEmpty = 4;  // UTRSTAT bit 2
    return console.find('\n', at) != std::string::npos || (board.uart0().peek(Uart::UTRSTAT) & kTransmitterEmpty) != 0;
}

bool isDummyHandler(const std::string& symbol) {
    constexpr std::string_view kPrefix = "isr_", kSuffix = "_dummy";
    return symbol.size() > kPrefix.size() + kSuffix.size() && symbol.starts_with(kPrefix) && symbol.ends_with(kSuffix);
}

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

FirmwareFaults::FirmwareFaults(Session& session) : session_(session) {
    if (!session_.firmware().bare())
        session_.board().cpu().setExceptionObserver([this](Exception kind) { exceptionTaken(kind); });
}

FirmwareFaults::~FirmwareFaults() {
    if (!session_.firmware().bare()) session_.board().cpu().setExceptionObserver(nullptr);
}

// Keeps the first exception taken through a slot without a handler, for
// the next poll: the slot's address tells whether it is the firmware's own.
void FirmwareFaults::exceptionTaken(Exception kind) {
    if (exception_) return;
    S3cev40& board = session_.board();
    BoardCpu& cpu = board.cpu();
    const std::uint32_t vector = cpu.pc();
    const std::uint32_t slot = VECTOR_TABLE + vector;
    if (vector < 4 || slot >= MAP_VECTOR_TABLE_END) return;
    const std::uint32_t handler = board.read32(slot);
    const std::string name = board.program().describe(handler & ~1u);
    const bool outsideCode = name == hex32(handler & ~1u) && !board.program().inCode(handler & ~1u);
    if (!outsideCode && !isDummyHandler(name)) return;
    const auto [exception, slotName] = exceptionAndSlot(kind, vector);
    const std::uint32_t from = origin(kind, cpu.reg(14), cpu.spsr() & kCpsrT);
    exception_ = FirmwareFault{FirmwareFault::Kind::ExceptionWithoutHandler,
                               true,
                               exception + " without a handler: " + slotName + " holds " +
                                   (outsideCode ? hex32(handler) + ", outside the program's code" : name),
                               session_.now(),
                               from,
                               board.describe(from)};
}

bool FirmwareFaults::endedFatally() const {
    return std::any_of(seen_.begin(), seen_.end(), [](const FirmwareFault& f) { return f.fatal; });
}

void FirmwareFaults::report(FirmwareFault fault, std::vector<FirmwareFault>& out) {
    for (const FirmwareFault& f : seen_)
        if (f.kind == fault.kind) return;
    seen_.push_back(std::move(fault));
    out.push_back(seen_.back());
}

// A fault seen where the core is now.
void FirmwareFaults::report(FirmwareFault::Kind kind, bool fatal, std::string what, std::vector<FirmwareFault>& out) {
    S3cev40& board = session_.board();
    const std::uint32_t pc = board.cpu().pc();
    report({kind, fatal, std::move(what), session_.now(), pc, board.describe(pc)}, out);
}

// Where the board logged it, for a log that knows (a board's always does).
void FirmwareFaults::reportStrictBoard(const LogEntry& entry, std::vector<FirmwareFault>& out) {
    FirmwareFault f{FirmwareFault::Kind::StrictBoard,
                    true,
                    std::string("the strict board: [") + toString(entry.kind) + "] " + entry.text,
                    session_.now(),
                    0,
                    {}};
    if (entry.where) {
        f.time = entry.where->time;
        f.pc = entry.where->pc;
        f.symbol = entry.where->symbol;
    }
    report(std::move(f), out);
}

// Only the console text that came since the last poll is searched.
std::optional<std::size_t> FirmwareFaults::fatalMessageAt() {
    const TextTail& console = session_.consoleTail();
    if (!fatalAt_) {
        const std::size_t from = searchFrom(console, fatalSearchedTo_, std::strlen(kFatalMessage));
        fatalSearchedTo_ = console.total();
        const std::size_t at = console.text().find(kFatalMessage, from);
        if (at == std::string::npos) return std::nullopt;
        fatalAt_ = console.firstKept() + at;
    }
    // A message the console's bound has cut is shown from what is left.
    return *fatalAt_ > console.firstKept() ? static_cast<std::size_t>(*fatalAt_ - console.firstKept()) : 0;
}

std::vector<FirmwareFault> FirmwareFaults::poll() {
    using Kind = FirmwareFault::Kind;
    std::vector<FirmwareFault> out;
    S3cev40& board = session_.board();
    if (exception_) report(*exception_, out);
    if (auto at = fatalMessageAt()) {
        const std::string& console = session_.console();
        if (!fatalReported_ && lineSent(board, console, *at)) {
            fatalReported_ = true;
            report(Kind::FatalMessage, true, "the firmware's fatal message \"" + fatalLine(console, *at) + "\"", out);
        }
    }
    const SevenSegment& segs = board.segs();
    if (!segs.blank() && segs.character() == 'E' && !segs.decimalPoint())
        report(Kind::CheckFailed, true, "E on the digit (a check failed)", out);
    if (session_.halted()) report(Kind::Halted, true, "the core halted: " + session_.haltMessage(), out);
    if (!session_.firmware().bare() && board.cpu().pc() == BOOTROM_HALT)
        report(Kind::ReturnedFromMain, true, "main returned (the core waits in the boot ROM's halt loop)", out);
    if (const auto& logged = board.log().faults(); !logged.empty()) reportStrictBoard(logged.front(), out);
    if (board.restarts() > 0) report(Kind::WatchdogReset, false, "a watchdog reset", out);
    if (board.restarts() >= kResetLoop)
        report(Kind::ResetLoop, true, "a reset loop (" + std::to_string(board.restarts()) + " watchdog resets)", out);
    return out;
}

}  // namespace emu
