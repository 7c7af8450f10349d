/*
 * Runs a board's program on Unicorn while the board's own timing, bus and interrupt controller
 * stay in charge. The constructor maps the board's memory into the engine, routes I/O windows to
 * the bus and copies in the registers of the board's core. runUntil then alternates due events,
 * interrupt entry and slices of emulation. Within a slice, onInstruction charges the time and
 * decides where to stop, so virtual time advances as Unicorn executes. Hooks and the run loop talk
 * through member flags, which runSlice resets before each start.
 */
#include "unicorn_board_core.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "cpu/conditions.h"

namespace emu {

namespace {

// Indexed by ARM register number, so 13, 14 and 15 give SP, LR and PC.
constexpr int kRegisters[16] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                                UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                                UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_PC};

constexpr CpuMode kModes[] = {CpuMode::User,  CpuMode::Fiq,       CpuMode::Irq,   CpuMode::Supervisor,
                              CpuMode::Abort, CpuMode::Undefined, CpuMode::System};

constexpr std::uint32_t kPage = 0x1000;  // Unicorn maps whole 4 KB pages
constexpr std::size_t kLoopSlots = 256;  // a power of two

CpuMode modeOf(Exception kind) { return kind == Exception::Fiq ? CpuMode::Fiq : CpuMode::Irq; }

bool hasSpsr(CpuMode mode) { return mode != CpuMode::User && mode != CpuMode::System; }

// Matches bits 27-25 = 100 (block transfer), the load bit clear and PC in the list, under whatever
// condition. For example 0xe92d8000 masks to 0x08008000.
bool isStmOfPc(std::uint32_t op) { return (op & 0x0e108000) == 0x08008000; }
// Matches a single store with PC as the source register. The byte bit is not tested, so byte
// stores match too.
bool isStrOfPc(std::uint32_t op) { return (op & 0x0c10f000) == 0x0400f000; }

}  // namespace

UnicornBoardCore::UnicornBoardCore(S3cev40& board) : board_(board), timing_(board.timing()), loops_(kLoopSlots) {
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), "open");
    // The model has to be chosen before other calls initialise the engine.
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_TI925T), "select the ARMv4T core");
    for (const auto& m : board.addressSpace().memoryRegions()) {
        const std::uint32_t perms = UC_PROT_READ | UC_PROT_EXEC | (m.writable ? UC_PROT_WRITE : 0);
        // Unicorn works directly on the board's own bytes, so a store by either side is seen by
        // the other without copying.
        check(uc_mem_map_ptr(uc_, m.base, m.size, perms, m.host), "map memory");
        PcStoreSites map{m.base, std::vector<bool>(m.size / 4)};
        // One flag per word, filled once from the memory as it is now: the program must be loaded
        // before this object is built. Data that happens to look like such a store is flagged too,
        // but flags are looked up only for executed addresses.
        for (std::size_t i = 0; i < map.sites.size(); ++i) {
            std::uint32_t op;
            std::memcpy(&op, m.host + 4 * i, 4);
            map.sites[i] = isStmOfPc(op) || isStrOfPc(op);
        }
        pcStoreSites_.push_back(std::move(map));
    }
    // The callbacks keep the windows' addresses: the vector never grows.
    windows_.reserve(board.addressSpace().ioWindows().size());
    for (const auto& w : board.addressSpace().ioWindows()) {
        windows_.push_back({this, w.base});
        // Rounded up to whole pages: a window of 0x14 bytes is mapped as 0x1000.
        const std::uint32_t size = (w.size + kPage - 1) / kPage * kPage;
        check(uc_mmio_map(uc_, w.base, size, &onIoRead, &windows_.back(), &onIoWrite, &windows_.back()), "map I/O");
    }
    uc_hook hook;
    // A range that begins at 1 and ends at 0 means every address to Unicorn.
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&onInstruction), this, 1, 0),
          "instruction hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&onException), this, 1, 0), "exception hook");

    // The board's core's state: every bank, then the current mode and PC.
    BoardCpu& own = board.cpu();
    // r0-r7 are common to all modes, so only r8-r14 go through the banks here; the low registers
    // follow once the real mode is back.
    for (CpuMode mode : kModes) {
        setCpsr((own.cpsr() & ~kCpsrModeMask) | static_cast<std::uint32_t>(mode));
        for (int r = 8; r < 15; ++r) write(kRegisters[r], own.bankedReg(mode, r));
        if (hasSpsr(mode)) write(UC_ARM_REG_SPSR, own.bankedSpsr(mode));
    }
    setCpsr(own.cpsr());
    for (int r = 0; r < 15; ++r) write(kRegisters[r], own.reg(r));
    write(UC_ARM_REG_PC, own.pc());
    timing_.setSliceBreaker([this] { stopRequested_ = true; });
}

UnicornBoardCore::~UnicornBoardCore() {
    timing_.setSliceBreaker([this] { board_.cpu().requestStop(); });
    uc_close(uc_);
}

// For setup calls, where an error throws. Errors while running become a halt reason instead.
void UnicornBoardCore::check(uc_err err, const char* what) const {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
}

std::uint32_t UnicornBoardCore::read(int reg) const {
    std::uint32_t value = 0;
    uc_reg_read(uc_, reg, &value);
    return value;
}

void UnicornBoardCore::write(int reg, std::uint32_t value) { uc_reg_write(uc_, reg, &value); }

void UnicornBoardCore::setCpsr(std::uint32_t value) { write(UC_ARM_REG_CPSR, value); }

// An address is held once, so a single removal is enough however often it was added.
void UnicornBoardCore::addBreakpoint(std::uint32_t address) {
    if (std::find(breakpoints_.begin(), breakpoints_.end(), address) == breakpoints_.end())
        breakpoints_.push_back(address);
}

void UnicornBoardCore::removeBreakpoint(std::uint32_t address) { std::erase(breakpoints_, address); }

std::uint32_t UnicornBoardCore::pc() const { return read(UC_ARM_REG_PC); }

std::uint32_t UnicornBoardCore::cpsr() const { return read(UC_ARM_REG_CPSR); }

// Unicorn switches banks with the CPSR's mode, as the core does: the mode
// is switched to read the bank and back.  User's bank is read from System.
std::uint32_t UnicornBoardCore::bankedReg(CpuMode mode, int index) {
    const std::uint32_t saved = cpsr();
    const CpuMode bank = mode == CpuMode::User ? CpuMode::System : mode;
    setCpsr((saved & ~kCpsrModeMask) | static_cast<std::uint32_t>(bank));
    const std::uint32_t value = read(kRegisters[index]);
    setCpsr(saved);
    return value;
}

std::uint32_t UnicornBoardCore::bankedSpsr(CpuMode mode) {
    if (!hasSpsr(mode)) return 0;
    const std::uint32_t saved = cpsr();
    setCpsr((saved & ~kCpsrModeMask) | static_cast<std::uint32_t>(mode));
    const std::uint32_t value = read(UC_ARM_REG_SPSR);
    setCpsr(saved);
    return value;
}

// The CPSR first (the banks switch), then the new mode's SPSR and LR, PC
// last (an even PC leaves Thumb state).
void UnicornBoardCore::enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector) {
    const std::uint32_t old = cpsr();
    // FIQ entry masks both kinds, IRQ entry only IRQ, so a FIQ can still interrupt an IRQ handler.
    const std::uint32_t mask = kind == Exception::Fiq ? kCpsrI | kCpsrF : kCpsrI;
    setCpsr((old & ~(kCpsrModeMask | kCpsrT)) | mask | static_cast<std::uint32_t>(modeOf(kind)));
    write(UC_ARM_REG_SPSR, old);
    write(UC_ARM_REG_LR, returnAddress);
    write(UC_ARM_REG_PC, vector);
}

// As the board's run loop does: FIQ first, then IRQ, each if the CPSR
// allows it, and a request left pending watched until the program unmasks
// it.
void UnicornBoardCore::takeInterrupts() {
    InterruptController& lines = board_.intc();
    const bool fiq = lines.fiqRequested();
    // LR is the next instruction's address plus 4, as handlers return with SUBS PC, LR, #4:
    // interrupted before 0x0c001000, LR is 0x0c001004.
    if (fiq && !(cpsr() & kCpsrF)) enter(Exception::Fiq, pc() + 4, kVectorFiq);
    const bool irq = lines.irqRequested();
    if (irq && !(cpsr() & kCpsrI)) enter(Exception::Irq, pc() + 4, lines.irqVector());
    watchIrq_ = irq;
    watchFiq_ = fiq;
}

RunResult UnicornBoardCore::runUntil(VirtualTime target) {
    for (;;) {
        timing_.runDue();
        // The reason is not cleared, so once halted every later call returns Halted as well.
        if (!haltReason_.empty()) return {RunResult::Reason::Halted, timing_.now(), pc(), haltReason_};
        if (timing_.now() >= target) return {RunResult::Reason::TimeReached, timing_.now(), 0, {}};
        // With the time at 100, a target of 500 and an event at 300, the slice ends at 300, so the
        // event is run on time.
        const VirtualTime sliceEnd = std::min(target, timing_.nextEventTime().value_or(target));
        if (board_.idle()) {
            // While idle, time jumps ahead with no instruction charged. A request ends the idling
            // even if the CPSR masks it.
            if (!board_.intc().irqRequested() && !board_.intc().fiqRequested()) {
                timing_.idleUntil(sliceEnd);
                continue;
            }
            board_.setIdle(false);
        }
        takeInterrupts();
        timing_.setSliceEnd(sliceEnd);
        runSlice();
        if (breakpointHit_) return {RunResult::Reason::Breakpoint, timing_.now(), *breakpointHit_, {}};
    }
}

void UnicornBoardCore::runSlice() {
    breakpointHit_.reset();
    stopRequested_ = false;
    // The first instruction is exempt from the stop test, so a slice makes progress.
    firstInSlice_ = true;
    // Resuming at the breakpoint just reported must step over it, or it would be reported forever.
    // If an interrupt has moved PC elsewhere, the exemption is lost and the breakpoint is reported
    // on return.
    passBreakpoint_ = reportedBreakpoint_ == pc();
    reportedBreakpoint_.reset();
    // Bit 0 of the start address tells Unicorn to begin in Thumb state.
    const std::uint32_t start = pc() | ((cpsr() & kCpsrT) ? 1 : 0);
    const uc_err err = uc_emu_start(uc_, start, 0xffffffff, 0, 0);
    // The last instruction may have stored PC with no further hook call to mend it.
    mendPcStore();
    // A reason already given by a hook is more precise and is kept.
    if (err != UC_ERR_OK && haltReason_.empty())
        halt(std::string(uc_strerror(err)) + " at " + board_.describe(current_));
    if (breakpointHit_) reportedBreakpoint_ = breakpointHit_;
}

void UnicornBoardCore::halt(const std::string& why) {
    haltReason_ = why;
    uc_emu_stop(uc_);
}

// True when the program has cleared the mask bit of a request that was pending as the slice began.
bool UnicornBoardCore::unmasked() const {
    const std::uint32_t status = cpsr();
    return (watchIrq_ && !(status & kCpsrI)) || (watchFiq_ && !(status & kCpsrF));
}

// The instruction charged last, a BNE, branched back to `at` within a
// loop's reach.
bool UnicornBoardCore::arrivedBack(std::uint32_t at) const {
    if (at >= current_ || current_ - at >= LoopObserver::kMaxLoopBytes) return false;
    const std::uint8_t* code = board_.addressSpace().memory(current_, 4);
    if (!code) return false;
    std::uint32_t op;
    std::memcpy(&op, code, 4);
    // The 24-bit field is sign-extended and multiplied by 4: 0x1afffffc gives -16, hence a target
    // 8 bytes before the branch, a loop of three instructions.
    const auto offset = static_cast<std::int32_t>(op << 8) >> 6;
    return (op & 0xff000000) == 0x1a000000 && current_ + 8 + static_cast<std::uint32_t>(offset) == at;
}

// From a counter c, the loop goes round c - 1 more times; those that end
// before the slice's last cycle are done at once, the rest run.
void UnicornBoardCore::skipCountdown(std::uint32_t target, std::uint32_t branch) {
    const std::uint32_t size = branch + 4 - target;
    const std::uint8_t* code = board_.addressSpace().memory(target, size);
    if (!code) return;
    // Loops whose starts are a multiple of 1 KB apart share a slot and replace each other.
    LoopSlot& slot = loops_[(target >> 2) & (kLoopSlots - 1)];
    // The code is compared as well as the address, so a loop overwritten by other code is examined
    // afresh. A negative answer is remembered too.
    if (slot.address != target || slot.size != size || std::memcmp(slot.words, code, size) != 0) {
        slot.address = target;
        slot.size = size;
        std::memcpy(slot.words, code, size);
        slot.countdown = recogniseCountdownLoop(target, std::span<const std::uint32_t>(slot.words, size / 4));
    }
    if (!slot.countdown) return;
    // The unsigned difference wraps for addresses below the loop, so one test covers both ends. A
    // breakpoint inside must be met on its own round.
    for (std::uint32_t b : breakpoints_)
        if (b - target < size) return;
    const std::uint64_t left = timing_.cyclesLeftInSlice();
    const std::uint64_t length = size / 4, iteration = ArmInterpreter::kFlatCycles * length;
    if (left == 0) return;
    const std::uint32_t at =
        read(kRegisters[slot.countdown->base]) + static_cast<std::uint32_t>(slot.countdown->offset);
    std::uint8_t* counter = board_.addressSpace().memory(at, 4, true);
    if (!counter) return;
    std::uint32_t c;
    std::memcpy(&c, counter, 4);
    if (c < 2) return;
    // With c = 100, three instructions (12 cycles) a round and 100 cycles left, k = min(99, 99 /
    // 12) = 8: c becomes 92, and 96 cycles and 24 instructions are charged. Using left - 1 keeps
    // at least one cycle in the slice.
    const std::uint64_t k = std::min<std::uint64_t>(c - 1, (left - 1) / iteration);
    c -= static_cast<std::uint32_t>(k);
    std::memcpy(counter, &c, 4);
    timing_.addCycles(k * iteration);
    timing_.addInstructions(k * length);
}

// PC goes to the highest word of the transfer: the registers go to
// consecutive words from the lowest address up.
void UnicornBoardCore::watchPcStore(std::uint32_t at) {
    std::uint32_t op;
    std::memcpy(&op, board_.addressSpace().memory(at, 4), 4);
    if (!conditionPassed(op >> 28, cpsr())) return;
    if (isStrOfPc(op)) return halt("STR of PC at " + board_.describe(at));
    const std::uint32_t base = read(kRegisters[(op >> 16) & 15]);
    const auto words = static_cast<std::uint32_t>(std::popcount(op & 0xffff));
    const bool up = op & (1u << 23), before = op & (1u << 24);
    // Decrement-before with base 0x0c100000 and three words starts at 0x0c0ffff4, so PC goes to
    // 0x0c0ffffc.
    const std::uint32_t lowest = up ? base + (before ? 4 : 0) : base - 4 * words + (before ? 0 : 4);
    // Only noted here, since the store has not run yet; base has to be read now, before any
    // writeback changes it.
    pcStore_ = PcStore{lowest + 4 * (words - 1), at + 8};
}

void UnicornBoardCore::mendPcStore() {
    if (!pcStore_) return;
    if (std::uint8_t* slot = board_.addressSpace().memory(pcStore_->slot, 4, true)) {
        std::uint32_t word;
        std::memcpy(&word, slot, 4);
        // Changed only if the expected value is there, which leaves a store that did not happen
        // alone. An STM at 0x0c001000 leaves 0x0c001008, mended to 0x0c00100c.
        if (word == pcStore_->stored) {
            word += 4;
            std::memcpy(slot, &word, 4);
        }
    }
    pcStore_.reset();
}

// Before each instruction: the last one's PC store mended, the slice's end
// and the breakpoints, a countdown loop's iterations, then the
// instruction's four cycles.
void UnicornBoardCore::onInstruction(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self) {
    auto* core = static_cast<UnicornBoardCore*>(self);
    const auto at = static_cast<std::uint32_t>(address);
    core->mendPcStore();
    // Stopping here leaves this instruction neither run nor charged; the next slice starts with
    // it.
    if (!core->firstInSlice_ && core->shouldStop()) {
        uc_emu_stop(uc);
        return;
    }
    const auto& breakpoints = core->breakpoints_;
    if (std::find(breakpoints.begin(), breakpoints.end(), at) != breakpoints.end() &&
        !(core->firstInSlice_ && core->passBreakpoint_)) {
        core->breakpointHit_ = at;
        uc_emu_stop(uc);
        return;
    }
    core->firstInSlice_ = false;
    // Must come before current_ is updated, as it still names the branch. The size test keeps
    // 2-byte Thumb instructions out.
    if (size == 4 && core->arrivedBack(at)) core->skipCountdown(at, core->current_);
    core->current_ = at;
    if (size == 4 && core->storesPc(at)) core->watchPcStore(at);
    // Charged before the instruction executes, so a device it accesses sees the time with its
    // cycles included.
    core->timing_.addCycles(ArmInterpreter::kFlatCycles);
    core->timing_.addInstructions(1);
}

// Interrupts reach the program through enter, so an exception raised by Unicorn itself ends the
// run.
void UnicornBoardCore::onException(uc_engine*, std::uint32_t number, void* self) {
    auto* core = static_cast<UnicornBoardCore*>(self);
    core->halt("exception " + std::to_string(number) + " (QEMU's number) at " + core->board_.describe(core->current_));
}

std::uint64_t UnicornBoardCore::onIoRead(uc_engine*, std::uint64_t offset, unsigned size, void* window) {
    auto* w = static_cast<IoWindow*>(window);
    w->core->followPc();
    // Unicorn passes the offset within the window, while the bus takes full addresses.
    return w->core->board_.bus().read(w->base + static_cast<std::uint32_t>(offset), size);
}

void UnicornBoardCore::onIoWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* window) {
    auto* w = static_cast<IoWindow*>(window);
    w->core->followPc();
    w->core->board_.bus().write(w->base + static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value), size);
}

}  // namespace emu
