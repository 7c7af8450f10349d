#include "arm_interpreter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "cpu/interpreter/instruction_tables.h"

namespace emu {

namespace {

constexpr std::uint32_t kPageSize = 1u << ArmInterpreter::kPageBits;
constexpr std::uint32_t kPageMask = kPageSize - 1;

std::uint32_t instructionWord(const std::uint8_t* code, bool thumb) {
    if (thumb) {
        std::uint16_t half;
        std::memcpy(&half, code, 2);
        return half;
    }
    std::uint32_t word;
    std::memcpy(&word, code, 4);
    return word;
}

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

ArmInterpreter::ArmInterpreter(Timing& timing, Bus& bus)
    : timing_(timing), bus_(bus), pages_(1u << (32 - kPageBits)), ioCover_(1u << (32 - kPageBits)) {
    chargePages();
    setTranslation(true);
}

ArmInterpreter::~ArmInterpreter() = default;

void ArmInterpreter::setTranslation(bool on, std::size_t bufferBytes) {
    translator_.reset();
    if (on && BlockTranslator::hostSupported()) {
        translator_ = std::make_unique<BlockTranslator>(*this, pages_.data(), blocks_, bufferBytes);
        if (!translator_->usable()) translator_.reset();
    }
}

void ArmInterpreter::setFlatTiming(bool flat) {
    const bool was = flat_;
    const MemoryTiming charged = exec_.costs;
    flat_ = flat;
    exec_.costs = flat ? MemoryTiming::free() : memoryTiming_;
    costsChanged(was, charged);
}

void ArmInterpreter::setMemoryTiming(const MemoryTiming& timing) {
    const MemoryTiming charged = exec_.costs;
    memoryTiming_ = timing;
    if (!flat_) exec_.costs = timing;
    costsChanged(flat_, charged);
}

// Translated code charges the timing as it was translated (its fetches,
// refills and internal cycles as constants) and goes from block to block by
// their cycles at most, worked out from the costliest cycle of the banks
// that hold memory.
void ArmInterpreter::costsChanged(bool wasFlat, const MemoryTiming& charged) {
    const unsigned most = exec_.costs.maxCost(memoryBanks_);
    const bool changed = exec_.costs != charged;
    if (translator_ && (changed || most != maxCost_ || wasFlat != flat_)) translator_->dropAll();
    maxCost_ = most;
    if (changed) chargePages();
    exec_.fetchPenalty = exec_.costs.fetchPenalty(exec_.cpu.pc, thumb());
    exec_.leaveBlock = true;  // the block's fetch cycles are the next block's to work out
}

// A page's costs are its bank's: worked out once per bank and copied to
// the bank's pages, only where they changed (the firmware's set-up of the
// memory controller recharges them at each register it writes, which
// changes one bank's costs).  A bank holds the addresses whose bits 27:25
// are its number: runs of 512 pages, one in every 4,096.
void ArmInterpreter::chargePages() {
    constexpr std::size_t kRunPages = std::size_t{1} << (MemoryTiming::kBankShift - kPageBits);
    for (unsigned bank = 0; bank < MemoryTiming::kBanks; ++bank) {
        Page costs;
        for (unsigned width = 0; width < MemoryTiming::kWidths; ++width) {
            const std::uint32_t address = bank << MemoryTiming::kBankShift;
            costs.nonsequential[width] = static_cast<std::uint8_t>(exec_.costs.access(address, width, false));
            costs.sequential[width] = static_cast<std::uint8_t>(exec_.costs.access(address, width, true));
        }
        const Page& charged = pages_[bank * kRunPages];
        if (std::equal(std::begin(costs.nonsequential), std::end(costs.nonsequential), charged.nonsequential) &&
            std::equal(std::begin(costs.sequential), std::end(costs.sequential), charged.sequential))
            continue;
        for (std::size_t run = bank * kRunPages; run < pages_.size(); run += MemoryTiming::kBanks * kRunPages)
            for (std::size_t n = run; n < run + kRunPages; ++n) {
                std::copy(std::begin(costs.nonsequential), std::end(costs.nonsequential), pages_[n].nonsequential);
                std::copy(std::begin(costs.sequential), std::end(costs.sequential), pages_[n].sequential);
            }
    }
}

void ArmInterpreter::mapMemory(std::uint32_t base, std::uint8_t* bytes, std::uint32_t size, bool writable) {
    if ((base & kPageMask) != 0 || (size & kPageMask) != 0 || size == 0)
        throw std::invalid_argument("memory must be mapped in whole 64 KB pages");
    for (std::uint32_t offset = 0; offset < size; offset += kPageSize) {
        Page& page = pages_[(base + offset) >> kPageBits];
        page.read = bytes + offset;
        page.write = writable ? bytes + offset : nullptr;
        memoryBanks_ |= 1u << MemoryTiming::bankOf(base + offset);
    }
    if (translator_) translator_->dropAll();  // translated code goes to the next block's host code
    costsChanged(flat_, exec_.costs);
}

void ArmInterpreter::mapIo(std::uint32_t base, std::uint32_t size) {
    io_.push_back({base, size});
    if (translator_) translator_->dropAll();
    exec_.leaveBlock = true;
    if (size == 0) return;
    const std::uint64_t end = std::uint64_t{base} + size;
    for (std::uint64_t page = base >> kPageBits; page << kPageBits < end; ++page) {
        const bool whole = page << kPageBits >= base && (page + 1) << kPageBits <= end;
        std::uint8_t& cover = ioCover_[page];
        cover = whole || cover == kAllIo ? kAllIo : kPartlyIo;
    }
}

std::uint8_t* ArmInterpreter::hostMemoryAcrossPages(std::uint32_t address, std::uint32_t size, bool write) const {
    if (size == 0 || size > kPageSize) return nullptr;
    const Page& first = pages_[address >> kPageBits];
    const Page& last = pages_[(address + size - 1) >> kPageBits];
    std::uint8_t* base = write ? first.write : first.read;
    std::uint8_t* end = write ? last.write : last.read;
    if (!base || !end || address + size - 1 < address) return nullptr;
    // Pages of one mapping are contiguous in the host.
    if (end != base + ((address + size - 1) & ~kPageMask) - (address & ~kPageMask)) return nullptr;
    return base + (address & kPageMask);
}

bool ArmInterpreter::isIo(std::uint32_t address) const {
    const std::uint8_t cover = ioCover_[address >> kPageBits];
    if (cover != kPartlyIo) return cover == kAllIo;
    return std::any_of(io_.begin(), io_.end(), [&](const IoWindow& w) { return address - w.base < w.size; });
}

void ArmInterpreter::setCpsr(std::uint32_t value) {
    exec_.cpu.switchBank(exec_.cpu.cpsr, value);
    exec_.cpu.cpsr = value;
    cpsrChanged();
}

bool ArmInterpreter::bankHasSpsr() const { return bankOf(exec_.cpu.cpsr) != kBankUser; }

std::uint32_t ArmInterpreter::spsr() const {
    return bankHasSpsr() ? exec_.cpu.spsr[bankOf(exec_.cpu.cpsr)] : exec_.cpu.cpsr;
}

void ArmInterpreter::setSpsr(std::uint32_t value) {
    if (bankHasSpsr()) exec_.cpu.spsr[bankOf(exec_.cpu.cpsr)] = value;
}

// Where register `index` (0 to 14) of `mode` lives while the current mode
// is what it is: the current registers, or the saved copy of its bank.
template <typename State>  // CpuState, or const CpuState
static auto& bankedSlot(State& state, CpuMode mode, int index) {
    const Bank want = bankOf(static_cast<std::uint32_t>(mode)), current = bankOf(state.cpsr);
    if (index < 8) return state.r[index];
    if (index < 13) {
        if ((want == kBankFiq) == (current == kBankFiq)) return state.r[index];
        return (want == kBankFiq ? state.fiqHigh : state.userHigh)[index - 8];
    }
    if (want == current) return state.r[index];
    return state.r13r14[want][index - 13];
}

std::uint32_t ArmInterpreter::bankedReg(CpuMode mode, int index) const {
    return index == 15 ? pc() : bankedSlot(exec_.cpu, mode, index);
}

void ArmInterpreter::setBankedReg(CpuMode mode, int index, std::uint32_t value) {
    if (index == 15)
        setPc(value);
    else
        bankedSlot(exec_.cpu, mode, index) = value;
}

std::uint32_t ArmInterpreter::bankedSpsr(CpuMode mode) const {
    const Bank bank = bankOf(static_cast<std::uint32_t>(mode));
    return bank == kBankUser ? 0 : exec_.cpu.spsr[bank];
}

void ArmInterpreter::setBankedSpsr(CpuMode mode, std::uint32_t value) {
    const Bank bank = bankOf(static_cast<std::uint32_t>(mode));
    if (bank != kBankUser) exec_.cpu.spsr[bank] = value;
}

void ArmInterpreter::cpsrChanged() {
    exec_.leaveBlock = true;
    if ((watchIrq_ && !(exec_.cpu.cpsr & kCpsrI)) || (watchFiq_ && !(exec_.cpu.cpsr & kCpsrF))) requestStop();
}

void ArmInterpreter::watchInterruptEnable(bool irq, bool fiq) {
    watchIrq_ = irq;
    watchFiq_ = fiq;
}

void ArmInterpreter::enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector) {
    const std::uint32_t old = exec_.cpu.cpsr;
    std::uint32_t mask = kCpsrI;
    if (kind == Exception::Fiq || kind == Exception::Reset) mask |= kCpsrF;
    const std::uint32_t next = (old & ~(kCpsrModeMask | kCpsrT)) | mask | static_cast<std::uint32_t>(modeOf(kind));
    exec_.cpu.switchBank(old, next);
    exec_.cpu.cpsr = next;
    exec_.cpu.spsr[bankOf(next)] = old;
    exec_.cpu.r[14] = returnAddress;
    exec_.cpu.pc = vector;
    exec_.leaveBlock = true;
    ++exec_.refills;
    exec_.cycles += exec_.costs.refill(vector, false);
    if (onException) onException(kind);
}

bool ArmInterpreter::takeInterrupt(Exception kind, std::uint32_t vector) {
    const std::uint32_t disable = kind == Exception::Fiq ? kCpsrF : kCpsrI;
    if (exec_.cpu.cpsr & disable) return false;
    enter(kind, exec_.cpu.pc + 4, vector);
    return true;
}

void ArmInterpreter::branchExchange(std::uint32_t target) {
    if (target & 1) {
        exec_.cpu.cpsr |= kCpsrT;
        branch(target & ~1u);
    } else {
        exec_.cpu.cpsr &= ~kCpsrT;
        branch(target & ~3u);
    }
}

void ArmInterpreter::returnFromException() {
    if (!bankHasSpsr()) return;
    const std::uint32_t value = exec_.cpu.spsr[bankOf(exec_.cpu.cpsr)];
    exec_.cpu.switchBank(exec_.cpu.cpsr, value);
    exec_.cpu.cpsr = value;
    cpsrChanged();
}

void ArmInterpreter::undefined() {
    const std::uint32_t at = executing();
    if (onUndefined) onUndefined(at);
    internal(1);
    enter(Exception::Undefined, at + (thumb() ? 2 : 4), kVectorUndefined);
}

void ArmInterpreter::busFault(std::uint32_t address, bool fetch) {
    changed_ = true;
    exec_.leaveBlock = true;
    if (onBusFault) onBusFault(address, fetch ? address : executing(), fetch);
    if (!fetch) aborted_ = true;
}

void ArmInterpreter::enterDataAbort() {
    aborted_ = false;
    enter(Exception::DataAbort, executing() + 8, kVectorDataAbort);
}

void ArmInterpreter::addHook(std::uint32_t address) {
    hooks_.push_back(address);
    exec_.hookCount = hooks_.size();
    ++hookEpoch_;
    ++hookFilter(address);
    exec_.leaveBlock = true;  // a block let in without hooks (a device's callback may set one)
}

void ArmInterpreter::removeHook(std::uint32_t address) {
    auto it = std::find(hooks_.begin(), hooks_.end(), address);
    if (it == hooks_.end()) return;
    hooks_.erase(it);
    exec_.hookCount = hooks_.size();
    ++hookEpoch_;
    exec_.leaveBlock = true;
    --hookFilter(address);
}

bool ArmInterpreter::hookListed(std::uint32_t address) const {
    return std::find(hooks_.begin(), hooks_.end(), address) != hooks_.end();
}

// The counts are read once: Timing's may alias them for all the compiler
// knows, and reading both again at once (one wide load) would wait for the
// store of the count just charged.
[[gnu::always_inline]] inline void ArmInterpreter::tellTiming() {
    const std::uint64_t cycles = exec_.cycles, instructions = exec_.instructions;
    timing_.addCycles(cycles - committedCycles_);
    timing_.addInstructions(instructions - committedInstructions_);
    committedCycles_ = cycles;
    committedInstructions_ = instructions;
}

// The slice's end may come nearer (a device access schedules an event, a
// stop is asked for): a block that runs without checks was let in by the
// end before, and is left.  One that moved on lets it go on.
[[gnu::always_inline]] inline void ArmInterpreter::updateLimit() {
    const std::uint64_t limit =
        stop_ ? 0 : exec_.cycles + std::min(timing_.cyclesLeftInSlice(), UINT64_MAX - exec_.cycles);
    if (limit < exec_.limit) exec_.leaveBlock = true;
    exec_.limit = limit;
    limitFrom_ = timing_.sliceLimit();
}

// Only Timing's limit and a stop move exec_.limit: the core's count and
// Timing's run on together (tellTiming), so the limit worked out again
// from an unchanged one is the same (or, once the slice is over, a count
// the core has also passed).
[[gnu::always_inline]] inline void ArmInterpreter::updateLimitIfMoved() {
    if (timing_.sliceLimit() != limitFrom_ || stop_) [[unlikely]]
        updateLimit();
}

void ArmInterpreter::commitCycles() {
    tellTiming();
    updateLimit();
}

// Timing is told the cycles up to the access, whose device may schedule an
// event: the slice's limit is worked out after it, where the access moved
// Timing's (a commit leaves it where it was).
std::uint32_t ArmInterpreter::ioRead(std::uint32_t address, unsigned size) {
    if (exec_.watching && !bus_.readIsStable(address, size)) changed_ = true;
    exec_.cycles += exec_.costs.io();
    tellTiming();
    const std::uint32_t value = bus_.read(address, size);
    updateLimitIfMoved();
    return value;
}

void ArmInterpreter::ioWrite(std::uint32_t address, std::uint32_t value, unsigned size) {
    changed_ = true;
    exec_.cycles += exec_.costs.io();
    tellTiming();
    bus_.write(address, value, size);
    updateLimitIfMoved();
}

template <typename T>
T ArmInterpreter::slowLoad(std::uint32_t address) {
    if (isIo(address)) return static_cast<T>(ioRead(address, sizeof(T)));
    busFault(address, false);
    return 0;
}

template <typename T>
void ArmInterpreter::slowStore(std::uint32_t address, T value) {
    if (isIo(address)) return ioWrite(address, value, sizeof(T));
    changed_ = true;
    busFault(address, false);
}

template std::uint8_t ArmInterpreter::slowLoad<std::uint8_t>(std::uint32_t);
template std::uint16_t ArmInterpreter::slowLoad<std::uint16_t>(std::uint32_t);
template std::uint32_t ArmInterpreter::slowLoad<std::uint32_t>(std::uint32_t);
template void ArmInterpreter::slowStore<std::uint8_t>(std::uint32_t, std::uint8_t);
template void ArmInterpreter::slowStore<std::uint16_t>(std::uint32_t, std::uint16_t);
template void ArmInterpreter::slowStore<std::uint32_t>(std::uint32_t, std::uint32_t);

void ArmInterpreter::prefetchAbort(std::uint32_t address) {
    busFault(address, true);
    enter(Exception::PrefetchAbort, address + 4, kVectorPrefetchAbort);
}

bool ArmInterpreter::hooksClear(DecodedBlock& block) {
    if (block.hookEpoch != hookEpoch_) {
        const std::uint32_t first = block.tag & ~1u, width = block.tag & 1 ? 2 : 4;
        block.hookFree = true;
        for (unsigned i = 1; i < block.count && block.hookFree; ++i)
            if (hooked(first + i * width)) block.hookFree = false;
        block.hookEpoch = hookEpoch_;
    }
    return block.hookFree;
}

// Whether `block` can run without the checks after each instruction: no
// instruction but its last can reach the slice's limit, the count or a
// hooked address.  `most` is the block's cycles at most (mostCycles).
[[gnu::always_inline]] inline bool ArmInterpreter::fits(DecodedBlock& block, std::uint64_t budget, std::uint64_t most) {
    return budget >= block.count && exec_.cycles + most < exec_.limit && (exec_.hookCount == 0 || hooksClear(block));
}

// The count cannot come near the top of its range: no overflow.
template <bool Flat>
[[gnu::always_inline]] inline std::uint64_t ArmInterpreter::mostCycles(const DecodedBlock& block) const {
    return std::uint64_t{block.costUnits} * maxCost_ + (Flat ? kFlatCycles * block.count : 0);
}

// The fetch costs of the block starting at PC: one bank and one width hold
// for all of it.
template <bool Flat, bool Thumb>
[[gnu::always_inline]] inline void ArmInterpreter::startBlock() {
    exec_.fetchCycles = exec_.costs.fetch(exec_.cpu.pc, Thumb) + (Flat ? kFlatCycles : 0);
    exec_.fetchPenalty = exec_.costs.fetchPenalty(exec_.cpu.pc, Thumb);
}

// Runs `block` from its first instruction (host memory `code`) until one
// leaves it, at most `budget` instructions; returns how many ran.  Checked,
// the slice's end, the count and the hooks end it after any instruction.
template <bool Flat, bool Checked, bool Thumb>
[[gnu::always_inline]] inline std::uint64_t ArmInterpreter::runBlock(DecodedBlock& block, const std::uint8_t* code,
                                                                     std::uint64_t budget) {
    constexpr std::uint32_t width = Thumb ? 2 : 4;
    std::uint32_t at = exec_.cpu.pc;
    startBlock<Flat, Thumb>();
    const DecodedInstruction* const first = block.instructions;
    const DecodedInstruction* const end = first + block.count;
    // The host address of each instruction's word is its address plus this.
    const std::uintptr_t host = reinterpret_cast<std::uintptr_t>(code) - at;
    exec_.leaveBlock = false;
    for (const DecodedInstruction* d = first;;) {
        exec_.cpu.pc = at + width;
        exec_.cycles += exec_.fetchCycles;
        d->handler(*this, d->op);
        ++d;
        if (exec_.leaveBlock) [[unlikely]] {
            if (aborted_) enterDataAbort();
            ++exec_.instructions;
            return static_cast<std::uint64_t>(d - first);
        }
        ++exec_.instructions;
        if constexpr (Checked) {
            const auto ran = static_cast<std::uint64_t>(d - first);
            if (ran == budget || exec_.cycles >= exec_.limit || hooked(exec_.cpu.pc)) return ran;
        }
        if (d == end) return block.count;
        at += width;
        if (instructionWord(reinterpret_cast<const std::uint8_t*>(host + at), Thumb) != d->op) [[unlikely]] {
            block.count = static_cast<std::uint16_t>(d - first);  // the rest is decoded again when reached
            block.translationEpoch = 0;
            block.translation = nullptr;
            block.quietEpoch = 0;
            return block.count;
        }
    }
}

// Takes effect at the next run, whose quiet epoch is a new one.
void ArmInterpreter::setLoopObserver(LoopObserver* observer) { loopObserver_ = observer; }

// A short branch back, told to the loop observer unless it answered before,
// in this run, that this loop need not be (translated code looks at the
// same mark, in the decoded block of the loop's start).
void ArmInterpreter::loopBranchedBack(std::uint32_t target, std::uint32_t branchAddress) {
    DecodedBlock& block = blocks_.slot(target);
    const bool kept = block.holds(target, thumb());
    if (kept && block.quietEpoch == exec_.quietEpoch && block.quietBranch == branchAddress) return;
    if (exec_.runObserver->branchedBack(target, branchAddress) || !kept) return;
    block.quietBranch = branchAddress;
    block.quietEpoch = exec_.quietEpoch;
}

// At every dispatch of a block that fits: the check of a translation that
// stands is inlined, the count towards a new one is not.
[[gnu::always_inline]] inline TranslatedBlock ArmInterpreter::translationOf(DecodedBlock& block) {
    if (block.translation && block.translationEpoch == translator_->epoch()) [[likely]]
        return block.translation;
    return translateAfterRuns(block);
}

TranslatedBlock ArmInterpreter::translateAfterRuns(DecodedBlock& block) {
    if (++block.runs < BlockTranslator::kRunsBeforeTranslation) return nullptr;
    block.runs = 0;
    block.translation = translator_->translate(block, flat_);
    block.translationEpoch = block.translation ? translator_->epoch() : 0;
    block.translatedMostCycles = static_cast<std::uint32_t>(flat_ ? mostCycles<true>(block) : mostCycles<false>(block));
    return block.translation;
}

// Runs a block's host code where runBlock would run it unchecked.
template <bool Flat, bool Thumb>
[[gnu::always_inline]] inline std::uint64_t ArmInterpreter::runTranslated(const DecodedBlock& block,
                                                                          const std::uint8_t* code,
                                                                          std::uint64_t budget, std::uint64_t most) {
    startBlock<Flat, Thumb>();
    exec_.translatedCycleBound = most;
    exec_.translatedInstructionLimit = exec_.instructions + std::min(budget, UINT64_MAX - exec_.instructions);
    const std::uint64_t ran = block.translation(&exec_, code);
    if (exec_.leaveBlock) {
        if (aborted_) enterDataAbort();
        ++exec_.instructions;
    }
    return ran;
}

// Runs the decoded block at PC (host memory `code`), at most `budget`
// instructions: translated where it fits and has a translation, else
// interpreted, with the checks after each instruction where it does not fit.
template <bool Flat>
[[gnu::always_inline]] inline std::uint64_t ArmInterpreter::runDecoded(DecodedBlock& block, const std::uint8_t* code,
                                                                       std::uint64_t budget, bool thumb) {
    const std::uint64_t most = mostCycles<Flat>(block);
    const bool unchecked = fits(block, budget, most);
    if (unchecked && translator_ && translationOf(block))
        return thumb ? runTranslated<Flat, true>(block, code, budget, most)
                     : runTranslated<Flat, false>(block, code, budget, most);
    if (unchecked)
        return thumb ? runBlock<Flat, false, true>(block, code, budget)
                     : runBlock<Flat, false, false>(block, code, budget);
    return thumb ? runBlock<Flat, true, true>(block, code, budget) : runBlock<Flat, true, false>(block, code, budget);
}

template <bool Flat, bool Counted>
ArmInterpreter::Exit ArmInterpreter::loop(std::uint64_t maxInstructions) {
    // The first instruction of a run always executes, so the core moves on
    // even when the next event is due at once.  A stop request lowers the
    // limit, so that one comparison watches for both.
    std::uint64_t executed = 0;
    for (;;) {
        const std::uint32_t at = exec_.cpu.pc;
        const bool thumb = exec_.cpu.cpsr & kCpsrT;
        const std::uint8_t* page = pages_[at >> kPageBits].read;
        if (!page) [[unlikely]] {
            if constexpr (Flat) exec_.cycles += kFlatCycles;
            prefetchAbort(at);
            ++exec_.instructions;
            ++executed;
        } else {
            const std::uint8_t* code = page + (at & kPageMask);
            DecodedBlock& block = blocks_.slot(at);
            if (!block.holds(at, thumb) || instructionWord(code, thumb) != block.instructions[0].op)
                block.decode(code, at, kPageSize - (at & kPageMask), thumb);
            executed += runDecoded<Flat>(block, code, Counted ? maxInstructions - executed : UINT64_MAX, thumb);
        }
        if constexpr (Counted) {
            if (executed == maxInstructions) return Exit::Stopped;
        }
        if (exec_.cycles >= exec_.limit) [[unlikely]] {
            if (stop_) return Exit::Stopped;
            return Exit::SliceOver;
        }
        if (hooked(exec_.cpu.pc)) [[unlikely]]
            return Exit::Hook;
    }
}

ArmInterpreter::Exit ArmInterpreter::run(std::uint64_t maxInstructions) {
    stop_ = false;
    ++runs_;
    // The observer's answers stand for one run: an answer may be about the
    // run (LoopFastForward's loops whose watches keep failing), and between
    // runs the devices, DMA and the host may change the loops' code.  After
    // 2^32 runs an epoch comes round again, and a block marked that long
    // ago and not since keeps its loop untold for one run: it runs, exactly.
    if (++exec_.quietEpoch == 0) exec_.quietEpoch = 1;
    updateLimit();
    // A counted run executes exactly its instructions: no fast-forward.
    exec_.runObserver = maxInstructions == UINT64_MAX ? loopObserver_ : nullptr;
    Exit exit;
    if (maxInstructions != UINT64_MAX)
        exit = flat_ ? loop<true, true>(maxInstructions) : loop<false, true>(maxInstructions);
    else
        exit = flat_ ? loop<true, false>(0) : loop<false, false>(0);
    commitCycles();
    return exit;
}

}  // namespace emu
