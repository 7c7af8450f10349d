/*
 * Interprets ARM and Thumb instructions straight from host memory, found through a page table that
 * covers the whole 32-bit address space. run() picks a loop that steps one instruction at a time:
 * fetch, charge the cycles, call a handler from a table, then enter a data abort if the handler
 * caused a fault. Cycles gather in a local counter and reach Timing in commitCycles(), which has
 * to happen before a device is accessed so that the device sees the current time. One limit ends
 * the loop both for a finished slice and for a stop request.
 */
#include "arm7tdmi.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "cpu/instruction_tables.h"

namespace emu {

namespace {

constexpr std::uint32_t kPageSize = 1u << Arm7tdmi::kPageBits;
constexpr std::uint32_t kPageMask = kPageSize - 1;

// Whether condition `cond` holds for the flags NZCV (bits 3:0 of the index).
constexpr std::array<bool, 256> makeConditionTable() {
    std::array<bool, 256> table{};
    for (unsigned cond = 0; cond < 16; ++cond)
        for (unsigned flags = 0; flags < 16; ++flags) {
            const bool n = flags & 8, z = flags & 4, c = flags & 2, v = flags & 1;
            bool pass = false;
            switch (cond) {
                case 0x0: pass = z; break;
                case 0x1: pass = !z; break;
                case 0x2: pass = c; break;
                case 0x3: pass = !c; break;
                case 0x4: pass = n; break;
                case 0x5: pass = !n; break;
                case 0x6: pass = v; break;
                case 0x7: pass = !v; break;
                case 0x8: pass = c && !z; break;
                case 0x9: pass = !c || z; break;
                case 0xa: pass = n == v; break;
                case 0xb: pass = n != v; break;
                case 0xc: pass = !z && n == v; break;
                case 0xd: pass = z || n != v; break;
                case 0xe: pass = true; break;
                case 0xf: pass = false; break;  // NV: never
            }
            // GE (0xa) with N and V set, flags 1001, is entry 0xa9 and passes because N equals V.
            table[cond << 4 | flags] = pass;
        }
    return table;
}

constexpr std::array<bool, 256> kConditions = makeConditionTable();

CpuMode modeOf(Exception kind) {
    switch (kind) {
        case Exception::Reset:
        case Exception::Swi: return CpuMode::Supervisor;
        case Exception::Undefined: return CpuMode::Undefined;
        case Exception::PrefetchAbort:
        case Exception::DataAbort: return CpuMode::Abort;
        case Exception::Irq: return CpuMode::Irq;
        case Exception::Fiq: return CpuMode::Fiq;
    }
    return CpuMode::Supervisor;
}

}  // namespace

bool conditionPassed(std::uint32_t cond, std::uint32_t cpsr) { return kConditions[cond << 4 | cpsr >> 28]; }

// One entry for each page of the 4 GB space, so an address shifted right by kPageBits is always a
// valid index.
Arm7tdmi::Arm7tdmi(Timing& timing, Bus& bus) : timing_(timing), bus_(bus), pages_(1u << (32 - kPageBits)) {}

// Flat timing makes memory free here, and loop() charges kFlatCycles per instruction instead. The
// real costs stay in memoryTiming_, so switching back restores them, including any set while flat
// was on.
void Arm7tdmi::setFlatTiming(bool flat) {
    flat_ = flat;
    costs_ = flat ? MemoryTiming::free() : memoryTiming_;
}

void Arm7tdmi::setMemoryTiming(const MemoryTiming& timing) {
    memoryTiming_ = timing;
    if (!flat_) costs_ = timing;
}

void Arm7tdmi::mapMemory(std::uint32_t base, std::uint8_t* bytes, std::uint32_t size, bool writable) {
    if ((base & kPageMask) != 0 || (size & kPageMask) != 0 || size == 0)
        throw std::invalid_argument("memory must be mapped in whole 64 KB pages");
    for (std::uint32_t offset = 0; offset < size; offset += kPageSize) {
        Page& page = pages_[(base + offset) >> kPageBits];
        page.read = bytes + offset;
        // A null write pointer marks the page read-only. Mapping a page again replaces its earlier
        // entry.
        page.write = writable ? bytes + offset : nullptr;
    }
}

void Arm7tdmi::mapIo(std::uint32_t base, std::uint32_t size) { io_.push_back({base, size}); }

std::uint8_t* Arm7tdmi::hostMemoryAcrossPages(std::uint32_t address, std::uint32_t size, bool write) const {
    // At most one page long, the range touches two pages at most, so checking the first and the
    // last covers it all.
    if (size == 0 || size > kPageSize) return nullptr;
    const Page& first = pages_[address >> kPageBits];
    const Page& last = pages_[(address + size - 1) >> kPageBits];
    std::uint8_t* base = write ? first.write : first.read;
    std::uint8_t* end = write ? last.write : last.read;
    if (!base || !end || address + size - 1 < address) return nullptr;
    // Pages of one mapping are contiguous in the host.
    if (end != base + ((address + size - 1) & ~kPageMask) - (address & ~kPageMask)) return nullptr;
    // The range is usable as one block only if the second page follows the first in the host. For
    // 0x20 bytes at 0x1fff0, the last page's pointer must be 0x10000 past the first's.
    return base + (address & kPageMask);
}

bool Arm7tdmi::isIo(std::uint32_t address) const {
    // The unsigned difference tests both ends at once: an address below the base wraps to a huge
    // number and fails.
    return std::any_of(io_.begin(), io_.end(), [&](const IoWindow& w) { return address - w.base < w.size; });
}

void Arm7tdmi::setCpsr(std::uint32_t value) {
    // The bank switch needs the old mode, so it comes before the new value is stored.
    state_.switchBank(state_.cpsr, value);
    state_.cpsr = value;
    cpsrChanged();
}

bool Arm7tdmi::bankHasSpsr() const { return bankOf(state_.cpsr) != kBankUser; }

// The user bank has no SPSR: reading it gives the CPSR, and setSpsr() ignores the write.
std::uint32_t Arm7tdmi::spsr() const { return bankHasSpsr() ? state_.spsr[bankOf(state_.cpsr)] : state_.cpsr; }

void Arm7tdmi::setSpsr(std::uint32_t value) {
    if (bankHasSpsr()) state_.spsr[bankOf(state_.cpsr)] = value;
}

// Where register `index` (0 to 14) of `mode` lives while the current mode
// is what it is: the current registers, or the saved copy of its bank.
template <typename State>  // CpuState, or const CpuState
static auto& bankedSlot(State& state, CpuMode mode, int index) {
    const Bank want = bankOf(static_cast<std::uint32_t>(mode)), current = bankOf(state.cpsr);
    if (index < 8) return state.r[index];
    if (index < 13) {
        // r8 to r12 have two copies, one for FIQ and one shared by all other modes. In FIQ mode,
        // User r10 is userHigh[2]; in IRQ mode it is the live register.
        if ((want == kBankFiq) == (current == kBankFiq)) return state.r[index];
        return (want == kBankFiq ? state.fiqHigh : state.userHigh)[index - 8];
    }
    if (want == current) return state.r[index];
    return state.r13r14[want][index - 13];
}

std::uint32_t Arm7tdmi::bankedReg(CpuMode mode, int index) const {
    return index == 15 ? pc() : bankedSlot(state_, mode, index);
}

void Arm7tdmi::setBankedReg(CpuMode mode, int index, std::uint32_t value) {
    if (index == 15)
        setPc(value);
    else
        bankedSlot(state_, mode, index) = value;
}

std::uint32_t Arm7tdmi::bankedSpsr(CpuMode mode) const {
    const Bank bank = bankOf(static_cast<std::uint32_t>(mode));
    return bank == kBankUser ? 0 : state_.spsr[bank];
}

void Arm7tdmi::setBankedSpsr(CpuMode mode, std::uint32_t value) {
    const Bank bank = bankOf(static_cast<std::uint32_t>(mode));
    if (bank != kBankUser) state_.spsr[bank] = value;
}

void Arm7tdmi::cpsrChanged() {
    // Tests the level, not a change: each call with a watched interrupt unmasked asks for a stop,
    // so that the run ends and the interrupt can be taken. enter() need not call this, since it
    // only sets mask bits.
    if ((watchIrq_ && !(state_.cpsr & kCpsrI)) || (watchFiq_ && !(state_.cpsr & kCpsrF))) requestStop();
}

void Arm7tdmi::watchInterruptEnable(bool irq, bool fiq) {
    watchIrq_ = irq;
    watchFiq_ = fiq;
}

void Arm7tdmi::enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector) {
    const std::uint32_t old = state_.cpsr;
    std::uint32_t mask = kCpsrI;
    if (kind == Exception::Fiq || kind == Exception::Reset) mask |= kCpsrF;
    const std::uint32_t next = (old & ~(kCpsrModeMask | kCpsrT)) | mask | static_cast<std::uint32_t>(modeOf(kind));
    // SPSR and r14 are written after the switch, so they land in the new mode's bank and the
    // interrupted mode keeps its own r14. An IRQ taken with CPSR 0x30 (User, Thumb) gives CPSR
    // 0x92 and SPSR 0x30.
    state_.switchBank(old, next);
    state_.cpsr = next;
    state_.spsr[bankOf(next)] = old;
    state_.r[14] = returnAddress;
    state_.pc = vector;
    ++refills_;
    cycles_ += costs_.refill(vector, false);
    if (onException) onException(kind);
}

bool Arm7tdmi::takeInterrupt(Exception kind, std::uint32_t vector) {
    const std::uint32_t disable = kind == Exception::Fiq ? kCpsrF : kCpsrI;
    if (state_.cpsr & disable) return false;
    // Between instructions pc is the next one to run. Handlers return to r14 - 4 in both states,
    // so a next instruction at 0x8002 gives r14 0x8006.
    enter(kind, state_.pc + 4, vector);
    return true;
}

// Bit 0 selects the state and is not part of the address: 0x8001 goes to Thumb code at 0x8000,
// 0x8002 to ARM code at 0x8000. T changes before branch() is called, so the branch is made in the
// new state.
void Arm7tdmi::branchExchange(std::uint32_t target) {
    if (target & 1) {
        state_.cpsr |= kCpsrT;
        branch(target & ~1u);
    } else {
        state_.cpsr &= ~kCpsrT;
        branch(target & ~3u);
    }
}

void Arm7tdmi::returnFromException() {
    if (!bankHasSpsr()) return;
    // Read before the switch, while the CPSR still names the exception's bank. Only the CPSR and
    // the banked registers change here; pc is left to the caller.
    const std::uint32_t value = state_.spsr[bankOf(state_.cpsr)];
    state_.switchBank(state_.cpsr, value);
    state_.cpsr = value;
    cpsrChanged();
}

void Arm7tdmi::undefined() {
    if (onUndefined) onUndefined(current_);
    internal(1);
    enter(Exception::Undefined, current_ + (thumb() ? 2 : 4), kVectorUndefined);
}

void Arm7tdmi::busFault(std::uint32_t address, bool fetch) {
    changed_ = true;
    if (onBusFault) onBusFault(address, current_, fetch);
    // A data fault is only noted, and the step enters the abort once the handler has returned. A
    // fetch fault has no handler to wait for, so the step enters the prefetch abort itself.
    if (!fetch) aborted_ = true;
}

void Arm7tdmi::enterDataAbort() {
    aborted_ = false;
    // The return address is 8 past the faulting instruction in Thumb state too, so a handler
    // returning to r14 - 8 retries it.
    enter(Exception::DataAbort, current_ + 8, kVectorDataAbort);
}

void Arm7tdmi::addHook(std::uint32_t address) {
    // An address added twice is listed and counted twice, and needs two removeHook() calls.
    hooks_.push_back(address);
    hookCount_ = hooks_.size();
    ++hookFilter(address);
}

void Arm7tdmi::removeHook(std::uint32_t address) {
    auto it = std::find(hooks_.begin(), hooks_.end(), address);
    // Leaving early for an unlisted address keeps the filter's count in step with the list.
    if (it == hooks_.end()) return;
    hooks_.erase(it);
    hookCount_ = hooks_.size();
    --hookFilter(address);
}

bool Arm7tdmi::hookListed(std::uint32_t address) const {
    return std::find(hooks_.begin(), hooks_.end(), address) != hooks_.end();
}

void Arm7tdmi::commitCycles() {
    // Only what was added since the last commit is passed on: with 500 cycles counted and 380
    // committed, Timing gets 120, and a second call adds 0.
    timing_.addCycles(cycles_ - committedCycles_);
    timing_.addInstructions(instructions_ - committedInstructions_);
    committedCycles_ = cycles_;
    committedInstructions_ = instructions_;
    updateLimit();
}

void Arm7tdmi::updateLimit() {
    // Turns the cycles left in the slice into a value of cycles_: at 1000 with 250 left, the limit
    // is 1250. The min() keeps the sum from wrapping when the slice has no near end. A limit of 0
    // makes the next comparison in loop() succeed.
    limit_ = stop_ ? 0 : cycles_ + std::min(timing_.cyclesLeftInSlice(), UINT64_MAX - cycles_);
}

std::uint32_t Arm7tdmi::ioRead(std::uint32_t address, unsigned size) {
    cycles_ += costs_.io();
    commitCycles();
    const std::uint32_t value = bus_.read(address, size);
    // Repeated after the access, because the device may have scheduled an earlier event or ended
    // the slice.
    updateLimit();
    return value;
}

void Arm7tdmi::ioWrite(std::uint32_t address, std::uint32_t value, unsigned size) {
    cycles_ += costs_.io();
    commitCycles();
    bus_.write(address, value, size);
    updateLimit();
}

template <typename T>
T Arm7tdmi::slowLoad(std::uint32_t address) {
    if (isIo(address)) {
        if (watching_ && !bus_.readIsStable(address, sizeof(T))) changed_ = true;
        return static_cast<T>(ioRead(address, sizeof(T)));
    }
    // The handler gets 0 and runs to its end; the abort follows in the step.
    busFault(address, false);
    return 0;
}

template <typename T>
void Arm7tdmi::slowStore(std::uint32_t address, T value) {
    changed_ = true;
    if (isIo(address)) return ioWrite(address, value, sizeof(T));
    busFault(address, false);
}

// The template bodies are in this source file, so the three access widths are instantiated here
// for callers elsewhere.
template std::uint8_t Arm7tdmi::slowLoad<std::uint8_t>(std::uint32_t);
template std::uint16_t Arm7tdmi::slowLoad<std::uint16_t>(std::uint32_t);
template std::uint32_t Arm7tdmi::slowLoad<std::uint32_t>(std::uint32_t);
template void Arm7tdmi::slowStore<std::uint8_t>(std::uint32_t, std::uint8_t);
template void Arm7tdmi::slowStore<std::uint16_t>(std::uint32_t, std::uint16_t);
template void Arm7tdmi::slowStore<std::uint32_t>(std::uint32_t, std::uint32_t);

inline void Arm7tdmi::stepArm() {
    const std::uint32_t at = state_.pc;
    current_ = at;
    const std::uint8_t* page = pages_[at >> kPageBits].read;
    if (!page) {
        busFault(at, true);
        enter(Exception::PrefetchAbort, at + 4, kVectorPrefetchAbort);
        return;
    }
    std::uint32_t op;
    std::memcpy(&op, page + (at & kPageMask), 4);
    state_.pc = at + 4;
    // Instructions read r15 as two instructions ahead, while pc already names the next one, which
    // a handler may replace to branch.
    state_.r[15] = at + 8;
    cycles_ += costs_.fetch(at, false);
    // The fetch is already charged, so a failed condition costs just that.
    if (!kConditions[(op >> 28) << 4 | state_.cpsr >> 28]) return;
    // The index joins bits 27:20 and 7:4 of the instruction. BX r14, 0xe12fff1e, gives 0x12 and 1,
    // so entry 0x121.
    kArmHandlers[((op >> 16) & 0xff0) | ((op >> 4) & 0xf)](*this, op);
    if (aborted_) enterDataAbort();
}

inline void Arm7tdmi::stepThumb() {
    const std::uint32_t at = state_.pc;
    current_ = at;
    const std::uint8_t* page = pages_[at >> kPageBits].read;
    if (!page) {
        busFault(at, true);
        enter(Exception::PrefetchAbort, at + 4, kVectorPrefetchAbort);
        return;
    }
    std::uint16_t op;
    std::memcpy(&op, page + (at & kPageMask), 2);
    state_.pc = at + 2;
    state_.r[15] = at + 4;
    cycles_ += costs_.fetch(at, true);
    // The top ten bits choose the handler: BX r14, 0x4770, is entry 0x11d. There is no condition
    // field to test first.
    kThumbHandlers[op >> 6](*this, op);
    if (aborted_) enterDataAbort();
}

template <bool Flat, bool Counted>
Arm7tdmi::Exit Arm7tdmi::loop(std::uint64_t maxInstructions) {
    // The first instruction of a run always executes, so the core moves on
    // even when the next event is due at once.  A stop request lowers the
    // limit, so that one comparison watches for both.
    std::uint64_t executed = 0;
    for (;;) {
        if constexpr (Flat) cycles_ += kFlatCycles;
        if (state_.cpsr & kCpsrT)
            stepThumb();
        else
            stepArm();
        ++instructions_;
        if constexpr (Counted) {
            // Tested before the limit and the hooks, so a run that reaches its count reports
            // Stopped even where a slice also ends.
            if (++executed == maxInstructions) return Exit::Stopped;
        }
        if (cycles_ >= limit_) [[unlikely]] {
            if (stop_) return Exit::Stopped;
            return Exit::SliceOver;
        }
        // Tested on the next pc after a step, so a run that starts on a hooked address executes it
        // instead of returning at once.
        if (hooked(state_.pc)) [[unlikely]]
            return Exit::Hook;
    }
}

Arm7tdmi::Exit Arm7tdmi::run(std::uint64_t maxInstructions) {
    stop_ = false;
    ++runs_;
    updateLimit();
    // A counted run executes exactly its instructions: no fast-forward.
    runObserver_ = maxInstructions == UINT64_MAX ? loopObserver_ : nullptr;
    Exit exit;
    // Both choices are fixed for the run and become template arguments, which keeps their tests
    // out of the loop.
    if (maxInstructions != UINT64_MAX)
        exit = flat_ ? loop<true, true>(maxInstructions) : loop<false, true>(maxInstructions);
    else
        exit = flat_ ? loop<true, false>(0) : loop<false, false>(0);
    // Hands over the cycles since the last I/O access, so Timing is up to date when the caller
    // serves events.
    commitCycles();
    return exit;
}

}  // namespace emu
