#include "arm_core.h"

#include <cstring>
#include <stdexcept>

namespace emu {

namespace {

// QEMU's exception numbers as Unicorn reports them to UC_HOOK_INTR.
constexpr std::uint32_t kQemuUndefined = 1;
constexpr std::uint32_t kQemuSwi = 2;
constexpr std::uint32_t kQemuPrefetchAbort = 3;
constexpr std::uint32_t kQemuDataAbort = 4;

constexpr std::uint32_t kVectorUndefined = 0x04;
constexpr std::uint32_t kVectorSwi = 0x08;
constexpr std::uint32_t kVectorPrefetchAbort = 0x0c;
constexpr std::uint32_t kVectorDataAbort = 0x10;

constexpr std::size_t kLoopSlots = 1024;  // a power of two

constexpr int kRegisterIds[16] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                                  UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                                  UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                  UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_PC};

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

ArmCore::ArmCore(Timing& timing, Bus& bus, Log& log) : timing_(timing), bus_(bus), log_(log), loopSlots_(kLoopSlots) {
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), "uc_open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_TI925T), "select the ARMv4T core");
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(&ArmCore::onBlock), this, 1, 0), "block hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(&ArmCore::onInterrupt), this, 1, 0),
          "interrupt hook");
    check(
        uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&ArmCore::onInvalidInstruction), this, 1, 0),
        "invalid instruction hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_PROT, reinterpret_cast<void*>(&ArmCore::onUnmapped),
                      this, 1, 0),
          "bus fault hook");
    // Reset state: SVC mode, IRQ and FIQ disabled.
    setCpsr(static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrI | kCpsrF);
}

ArmCore::~ArmCore() {
    for (auto& [id, hook] : codeHooks_) delete hook;
    for (IoWindow* w : ioWindows_) delete w;
    uc_close(uc_);
}

void ArmCore::check(uc_err err, const char* what) const {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
}

void ArmCore::mapMemory(std::uint32_t base, std::vector<std::uint8_t>& bytes, bool writable) {
    std::uint32_t perms = UC_PROT_READ | UC_PROT_EXEC | (writable ? UC_PROT_WRITE : 0);
    check(uc_mem_map_ptr(uc_, base, bytes.size(), perms, bytes.data()), "map memory");
    hostRegions_.push_back({base, &bytes, writable});
}

void ArmCore::mapIo(std::uint32_t base, std::uint32_t size) {
    auto* window = new IoWindow{this, base};
    ioWindows_.push_back(window);
    check(uc_mmio_map(uc_, base, size, &ArmCore::onIoRead, window, &ArmCore::onIoWrite, window), "map I/O");
}

std::uint32_t ArmCore::reg(int index) const {
    std::uint32_t value = 0;
    uc_reg_read(uc_, kRegisterIds[index], &value);
    return value;
}

void ArmCore::setReg(int index, std::uint32_t value) { uc_reg_write(uc_, kRegisterIds[index], &value); }

std::uint32_t ArmCore::cpsr() const {
    std::uint32_t value = 0;
    uc_reg_read(uc_, UC_ARM_REG_CPSR, &value);
    return value;
}

void ArmCore::setCpsr(std::uint32_t value) { uc_reg_write(uc_, UC_ARM_REG_CPSR, &value); }

std::uint32_t ArmCore::spsr() const {
    std::uint32_t value = 0;
    uc_reg_read(uc_, UC_ARM_REG_SPSR, &value);
    return value;
}

std::uint32_t ArmCore::bankedSp(CpuMode mode) {
    std::uint32_t saved = cpsr();
    CpuMode bank = mode == CpuMode::User ? CpuMode::System : mode;
    setCpsr((saved & ~kCpsrModeMask) | static_cast<std::uint32_t>(bank));
    std::uint32_t sp = reg(13);
    setCpsr(saved);
    return sp;
}

std::string ArmCore::describe(std::uint32_t address) const {
    return symbolizer_ ? symbolizer_(address) : hex32(address);
}

// Banks switch as soon as CPSR changes mode, so the order matters: CPSR
// first, then the new mode's SPSR and LR, PC last.
void ArmCore::enter(Exception kind, std::uint32_t returnAddress, std::uint32_t vector) {
    std::uint32_t old = cpsr();
    std::uint32_t mask = kCpsrI;
    if (kind == Exception::Fiq || kind == Exception::Reset) mask |= kCpsrF;
    std::uint32_t next = ((old & ~(kCpsrModeMask | kCpsrT)) | mask) | static_cast<std::uint32_t>(modeOf(kind));
    setCpsr(next);
    uc_reg_write(uc_, UC_ARM_REG_SPSR, &old);
    setReg(14, returnAddress);
    setPc(vector);
}

bool ArmCore::takeInterrupt(Exception kind, std::uint32_t vector) {
    std::uint32_t disable = kind == Exception::Fiq ? kCpsrF : kCpsrI;
    if (cpsr() & disable) return false;
    enter(kind, pc() + 4, vector);
    return true;
}

ArmCore::Stop ArmCore::run() {
    breakpointHit_.reset();
    fault_.reset();
    faultEntered_ = false;
    stoppedAtBlock_.reset();
    stopPending_ = false;
    firstBlock_ = true;
    // A run that starts on the breakpoint it last reported goes past it once;
    // one the core merely stopped on (at the end of a slice) is not passed.
    if (reportedBreakpoint_ == pc())
        skipBreakpoint_ = pc();
    else
        skipBreakpoint_.reset();
    reportedBreakpoint_.reset();
    uc_err err = uc_emu_start(uc_, pc(), 0xffffffffu, 0, 0);
    if (breakpointHit_) {
        reportedBreakpoint_ = breakpointHit_;
        return Stop::Breakpoint;
    }
    if (fault_) {
        if (!faultEntered_) enterFault();
        fault_.reset();
        return Stop::SliceOver;
    }
    if (err != UC_ERR_OK) {
        haltReason_ = std::string("core stopped: ") + uc_strerror(err) + " at " + describe(pc());
        return Stop::Halted;
    }
    if (!haltReason_.empty()) return Stop::Halted;
    // Unicorn 2.0.1 does not run the block whose hook stopped the run, but
    // leaves PC at the last value it wrote back (after chained blocks, often
    // the target of an earlier indirect branch): the core resumes at that block.
    if (stoppedAtBlock_) setPc(*stoppedAtBlock_);
    return Stop::SliceOver;
}

ArmCore::Context::Context(uc_engine* uc) : uc_(uc) { uc_context_alloc(uc_, &context_); }

ArmCore::Context::~Context() { uc_context_free(context_); }

std::unique_ptr<ArmCore::Context> ArmCore::saveContext() {
    auto context = std::make_unique<Context>(uc_);
    check(uc_context_save(uc_, context->context_), "save context");
    return context;
}

void ArmCore::restoreContext(const Context& context) {
    check(uc_context_restore(uc_, context.context_), "restore context");
}

// Unicorn 2.0.1 loses track of PC when a run is stopped in the middle of a
// block (from a device's register access, say): the stop is taken at the
// start of the next block instead, where the core knows where it is.
void ArmCore::requestStop() { stopPending_ = true; }

// A bus fault reaches the memory hook and may also reach the interrupt hook
// as an abort exception; the entry is made once.  Unicorn 2.0 reports the
// PC of the faulting instruction only when it starts a translated block;
// otherwise the PC is the block's start, and the return address is computed
// from it (docs/emulator.md).
void ArmCore::enterFault() {
    const Fault f = *fault_;
    faultEntered_ = true;
    if (f.fetch) {
        log_.once(LogKind::GuestError, "prefetch abort: no memory at " + hex32(f.address));
        enter(Exception::PrefetchAbort, f.address + 4, kVectorPrefetchAbort);
    } else {
        log_.once(LogKind::GuestError, "data abort: no memory at " + hex32(f.address) + " from " + describe(f.pc));
        enter(Exception::DataAbort, f.pc + 8, kVectorDataAbort);
    }
}

void ArmCore::flushTranslation(std::uint32_t address) { uc_ctl_remove_cache(uc_, address, address + 4); }

void ArmCore::addBreakpoint(std::uint32_t address) {
    if (breakpoints_.count(address)) return;
    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(&ArmCore::onBreakpoint), this, address, address),
          "breakpoint");
    breakpoints_[address] = h;
    flushTranslation(address);
}

void ArmCore::removeBreakpoint(std::uint32_t address) {
    auto it = breakpoints_.find(address);
    if (it == breakpoints_.end()) return;
    uc_hook_del(uc_, it->second);
    breakpoints_.erase(it);
    flushTranslation(address);
}

int ArmCore::addCodeHook(std::uint32_t address, std::function<void()> callback) {
    auto* hook = new CodeHook{address, 0, std::move(callback)};
    check(uc_hook_add(uc_, &hook->handle, UC_HOOK_CODE, reinterpret_cast<void*>(&ArmCore::onCodeHook), hook, address,
                      address),
          "code hook");
    int id = nextHookId_++;
    codeHooks_[id] = hook;
    flushTranslation(address);
    return id;
}

void ArmCore::removeCodeHook(int id) {
    auto it = codeHooks_.find(id);
    if (it == codeHooks_.end()) return;
    uc_hook_del(uc_, it->second->handle);
    flushTranslation(it->second->address);
    delete it->second;
    codeHooks_.erase(it);
}

std::uint8_t* ArmCore::hostMemory(std::uint32_t address, std::uint32_t size, bool write) {
    for (const HostRegion& r : hostRegions_)
        if (address - r.base < r.bytes->size() && size <= r.bytes->size() - (address - r.base))
            return write && !r.writable ? nullptr : r.bytes->data() + (address - r.base);
    return nullptr;
}

// Called at the start of a block, already counted: the iterations skipped
// are those that would run before it, and it still runs for real.
void ArmCore::skipLoop(std::uint32_t address, std::uint32_t size) {
    const std::uint32_t count = size / 4;
    const std::uint8_t* code = hostMemory(address, size, false);
    if (!code) return;
    LoopSlot& slot = loopSlots_[(address >> 2) & (kLoopSlots - 1)];
    if (slot.address != address || slot.size != size || std::memcmp(slot.words, code, size) != 0) {
        slot.address = address;
        slot.size = size;
        std::memcpy(slot.words, code, size);
        const std::span<const std::uint32_t> words(slot.words, count);
        slot.countdown = recogniseCountdownLoop(address, words);
        slot.poll = recognisePollLoop(address, words);
    }
    if ((!slot.countdown && !slot.poll) || (cpsr() & kCpsrT)) return;
    // A breakpoint or code hook inside the loop must see every iteration.
    if (breakpoints_.lower_bound(address) != breakpoints_.lower_bound(address + size)) return;
    for (const auto& [id, hook] : codeHooks_)
        if (hook->address - address < size) return;
    // The block hook that reaches the slice's end stops the run there, so
    // the skipped iterations and this block must all end before it.
    const std::uint64_t left = timing_.instructionsLeftInSlice();
    if (left == 0) return;
    const std::uint64_t fit = (left - 1) / count;
    const std::uint64_t k =
        slot.countdown ? countdownIterationsToSkip(*slot.countdown, fit) : pollIterationsToSkip(*slot.poll, fit);
    if (k == 0) return;
    timing_.addInstructions(k * count);
    skippedIterations_ += k;
}

// A countdown from c goes on for c - 1 more iterations: the counter is
// lowered by the ones skipped.
std::uint64_t ArmCore::countdownIterationsToSkip(const CountdownLoop& loop, std::uint64_t fit) {
    std::uint8_t* counter = hostMemory(reg(loop.base) + static_cast<std::uint32_t>(loop.offset), 4, true);
    if (!counter) return 0;
    std::uint32_t c;
    std::memcpy(&c, counter, 4);
    if (c < 2) return 0;
    const std::uint64_t k = std::min<std::uint64_t>(c - 1, fit);
    c -= static_cast<std::uint32_t>(k);
    std::memcpy(counter, &c, 4);
    return k;
}

// A poll changes nothing but time while the device keeps the masked bits
// set, which it promises up to its next event, the slice's end at the latest.
std::uint64_t ArmCore::pollIterationsToSkip(const PollLoop& loop, std::uint64_t fit) {
    const std::uint32_t mask = loop.maskRegister ? reg(*loop.maskRegister) : loop.mask;
    if (!bus_.pollHolds(reg(loop.base) + static_cast<std::uint32_t>(loop.offset), mask)) return 0;
    skippedPolls_ += fit;
    return fit;
}

void ArmCore::onBlock(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self) {
    auto* core = static_cast<ArmCore*>(self);
    // The first block of a run always runs, so that the core moves on even
    // when the next event is nearer than one block.
    bool stop = core->stopPending_ || (core->timing_.sliceOver() && !core->firstBlock_);
    core->firstBlock_ = false;
    if (!stop && (core->watchIrq_ || core->watchFiq_)) {
        std::uint32_t cpsr = core->cpsr();
        stop = (core->watchIrq_ && !(cpsr & kCpsrI)) || (core->watchFiq_ && !(cpsr & kCpsrF));
    }
    // A block stopped here does not run, so it is not counted.
    if (stop) {
        core->stoppedAtBlock_ = static_cast<std::uint32_t>(address);
        uc_emu_stop(uc);
        return;
    }
    core->timing_.addInstructions(size / 4);
    if (core->loopSkipping_ && size <= 4 * kMaxLoopWords) core->skipLoop(static_cast<std::uint32_t>(address), size);
}

// A run that starts on a breakpoint goes past it once: the stop that put
// the core there has already been reported.
void ArmCore::onBreakpoint(uc_engine* uc, std::uint64_t address, std::uint32_t, void* self) {
    auto* core = static_cast<ArmCore*>(self);
    auto at = static_cast<std::uint32_t>(address);
    if (core->skipBreakpoint_ && *core->skipBreakpoint_ == at) {
        core->skipBreakpoint_.reset();
        return;
    }
    core->breakpointHit_ = at;
    uc_emu_stop(uc);
}

void ArmCore::onCodeHook(uc_engine*, std::uint64_t, std::uint32_t, void* hook) {
    static_cast<CodeHook*>(hook)->callback();
}

void ArmCore::onInterrupt(uc_engine*, std::uint32_t number, void* self) {
    auto* core = static_cast<ArmCore*>(self);
    std::uint32_t pc = core->pc();
    switch (number) {
        case kQemuSwi: core->enter(Exception::Swi, pc, kVectorSwi); return;
        case kQemuUndefined: core->enter(Exception::Undefined, pc, kVectorUndefined); return;
        case kQemuPrefetchAbort:
        case kQemuDataAbort:
            if (core->fault_) {
                if (!core->faultEntered_) core->enterFault();
            } else if (number == kQemuPrefetchAbort) {
                core->enter(Exception::PrefetchAbort, pc + 4, kVectorPrefetchAbort);
            } else {
                core->enter(Exception::DataAbort, pc + 8, kVectorDataAbort);
            }
            return;
        default:
            core->haltReason_ = "unexpected core exception " + std::to_string(number) + " at " + core->describe(pc);
            uc_emu_stop(core->uc_);
    }
}

// PC points at the instruction; after this hook the run stops and resumes
// from the vector.
bool ArmCore::onInvalidInstruction(uc_engine*, void* self) {
    auto* core = static_cast<ArmCore*>(self);
    std::uint32_t pc = core->pc();
    core->log_.once(LogKind::GuestError, "undefined instruction at " + core->describe(pc));
    core->enter(Exception::Undefined, pc + 4, kVectorUndefined);
    return true;
}

bool ArmCore::onUnmapped(uc_engine*, uc_mem_type type, std::uint64_t address, int, std::int64_t, void* self) {
    auto* core = static_cast<ArmCore*>(self);
    bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    core->fault_ = Fault{fetch, static_cast<std::uint32_t>(address), core->pc()};
    return false;
}

std::uint64_t ArmCore::onIoRead(uc_engine*, std::uint64_t offset, unsigned size, void* window) {
    auto* w = static_cast<IoWindow*>(window);
    return w->core->bus_.read(w->base + static_cast<std::uint32_t>(offset), size);
}

void ArmCore::onIoWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* window) {
    auto* w = static_cast<IoWindow*>(window);
    w->core->bus_.write(w->base + static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value), size);
}

}  // namespace emu
