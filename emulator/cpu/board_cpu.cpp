/*
 * Wraps the ARM interpreter with breakpoints, code hooks, fault logging and loop fast-forward.
 * Breakpoints and code hooks are kept here and each is also registered as a hook with the
 * interpreter, whose run then exits with Exit::Hook. The run loop answers that exit by calling the
 * callbacks at PC and either reporting a breakpoint or going on. Any change to the hooked
 * addresses or the memory map is also passed to the fast-forward.
 */
#include "board_cpu.h"

#include <algorithm>

namespace emu {

BoardCpu::BoardCpu(Timing& timing, Bus& bus, Log& log)
    : log_(log), cpu_(timing, bus), fastForward_(cpu_, timing, bus, [this](std::uint32_t first, std::uint32_t last) {
          return hookedBetween(first, last);
      }) {
    cpu_.setLoopObserver(&fastForward_);
    cpu_.onUndefined = [this](std::uint32_t pc) {
        log_.once(LogKind::GuestError, "undefined instruction at " + describe(pc));
    };
    cpu_.onBusFault = [this](std::uint32_t address, std::uint32_t pc, bool fetch) {
        if (fetch)
            log_.once(LogKind::GuestError, "prefetch abort: no memory at " + hex32(address));
        else
            log_.once(LogKind::GuestError, "data abort: no memory at " + hex32(address) + " from " + describe(pc));
    };
}

void BoardCpu::mapMemory(std::uint32_t base, std::span<std::uint8_t> bytes, bool writable) {
    cpu_.mapMemory(base, bytes.data(), static_cast<std::uint32_t>(bytes.size()), writable);
    fastForward_.timingChanged();
}

void BoardCpu::mapIo(std::uint32_t base, std::uint32_t size) {
    cpu_.mapIo(base, size);
    fastForward_.timingChanged();
}

std::string BoardCpu::describe(std::uint32_t address) const {
    return symbolizer_ ? symbolizer_(address) : hex32(address);
}

std::unique_ptr<BoardCpu::Context> BoardCpu::saveContext() const {
    auto context = std::make_unique<Context>();
    context->state_ = cpu_.state();
    return context;
}

void BoardCpu::requestStop() {
    // The run loop reads this flag after calling hooks, when the interpreter itself is not
    // executing.
    stopPending_ = true;
    cpu_.requestStop();
}

void BoardCpu::addBreakpoint(std::uint32_t address) {
    // Only a real insertion reaches the interpreter, so addHook and removeHook stay paired however
    // often an address is added.
    if (breakpoints_.insert(address).second) {
        cpu_.addHook(address);
        fastForward_.hooksChanged();
    }
}

void BoardCpu::removeBreakpoint(std::uint32_t address) {
    if (breakpoints_.erase(address)) {
        cpu_.removeHook(address);
        fastForward_.hooksChanged();
    }
}

int BoardCpu::addCodeHook(std::uint32_t address, std::function<void()> callback) {
    // Ids only go up, and the map is ordered by id, so hooks sharing an address run in the order
    // they were added.
    const int id = nextHookId_++;
    codeHooks_[id] = CodeHook{address, std::move(callback)};
    cpu_.addHook(address);
    fastForward_.hooksChanged();
    return id;
}

void BoardCpu::removeCodeHook(int id) {
    auto it = codeHooks_.find(id);
    if (it == codeHooks_.end()) return;
    cpu_.removeHook(it->second.address);
    fastForward_.hooksChanged();
    codeHooks_.erase(it);
}

bool BoardCpu::runHooks(std::uint32_t address) {
    // A hook may remove itself or others: collect the ids first.
    std::vector<int> ids;
    for (const auto& [id, hook] : codeHooks_)
        if (hook.address == address) ids.push_back(id);
    if (!ids.empty()) cpu_.syncTiming();
    for (int id : ids) {
        auto it = codeHooks_.find(id);
        if (it != codeHooks_.end()) it->second.callback();
    }
    // Looked up after the callbacks, so a breakpoint that one of them adds or removes here already
    // counts.
    return breakpoints_.count(address) != 0;
}

BoardCpu::Stop BoardCpu::run() {
    breakpointHit_.reset();
    stopPending_ = false;
    // A run that starts on the breakpoint it reported goes past it once
    // (its hooks have run); one the core merely stopped on is not passed.
    bool pass = reportedBreakpoint_ == pc();
    reportedBreakpoint_.reset();
    for (;;) {
        if (!pass) {
            const std::uint32_t at = pc();
            if (runHooks(at)) {
                breakpointHit_ = reportedBreakpoint_ = at;
                return Stop::Breakpoint;
            }
            if (pc() != at) {
                // Nothing has executed at the new PC and its hooks have not run; the next run
                // starts by calling them.
                if (stopPending_) return Stop::SliceOver;
                continue;  // a hook moved PC: the hooks there act too
            }
            // A stop asked for by a hook comes after the hooked instruction,
            // so that the slice that resumes there does not call it again.
            if (stopPending_) {
                cpu_.run(1);
                return Stop::SliceOver;
            }
        }
        pass = false;
        if (cpu_.run() != ArmInterpreter::Exit::Hook) return Stop::SliceOver;
    }
}

void BoardCpu::step() {
    breakpointHit_.reset();
    // Forgetting the report makes the next run stop even if this step leads back to the same
    // breakpoint.
    reportedBreakpoint_.reset();
    stopPending_ = false;
    runHooks(pc());
    cpu_.run(1);
}

bool BoardCpu::hookedBetween(std::uint32_t first, std::uint32_t last) const {
    // The two bounds differ exactly when the ordered set holds an address in the range.
    if (breakpoints_.lower_bound(first) != breakpoints_.upper_bound(last)) return true;
    // Unsigned subtraction tests both ends at once: for 0x100 to 0x10c, 0x108 gives 8, within 0xc,
    // while 0xfc wraps to 0xfffffffc and is rejected.
    return std::any_of(codeHooks_.begin(), codeHooks_.end(),
                       [&](const auto& entry) { return entry.second.address - first <= last - first; });
}

}  // namespace emu
