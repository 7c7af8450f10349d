/*
 * Assembles the board's models around one bus and one virtual clock, puts a program and files into
 * RAM, and runs the core. A program is loaded first, files are placed beside it, and reset() then
 * writes the entry and mode into the boot ROM and hands over to restart(), which starts the core
 * there. runUntil() and step() repeat one cycle: fire due events, handle idle_, offer interrupts,
 * run the core. Models steer that cycle from callbacks, by setting idle_, calling restart() or
 * ending the slice.
 */
#include "s3cev40.h"

#include <algorithm>
#include <cstring>

#include "board/bootrom/layout.h"
#include "core/file_bytes.h"

extern const std::uint8_t album_bootrom[];
extern const std::size_t album_bootrom_size;

namespace emu {

using namespace board;

static_assert(BOOTROM_SOURCE_VECTOR(3) == InterruptController::vectorOf(3) &&
                  BOOTROM_SOURCE_VECTOR(25) == InterruptController::vectorOf(25),
              "the boot ROM holds a source's vector where the interrupt controller sends the core");

// Members are built in the order the header declares them, so a model that takes an interrupt line
// must be declared after intc_, and bdma_ and codec_ after iis_. Some lambdas name members built
// later (the clock's uses watchdog_), so they must not be called before construction ends.
S3cev40::S3cev40()
    : bus_(log_, [this] { return describe(cpu_.pc()); }),
      cpu_(timing_, bus_, log_),
      ram_(kRamSize),
      rom_(BOOTROM_SIZE, 0xff),
      addressSpace_(bus_),
      intc_(bus_, timing_),
      gpio_(bus_,
            {intc_.line(InterruptSource::Eint0), intc_.line(InterruptSource::Eint1), intc_.line(InterruptSource::Eint2),
             intc_.line(InterruptSource::Eint3), intc_.line(InterruptSource::Eint4567)}),
      lcd_(bus_, timing_, addressSpace_),
      segs_(bus_, timing_),
      leds_(gpio_),
      adc_(bus_, timing_, intc_.line(InterruptSource::Adc)),
      buttons_(gpio_, timing_),
      keypad_(bus_, gpio_, timing_),
      touch_(gpio_, timing_),
      zdma_(bus_, timing_, addressSpace_, {intc_.line(InterruptSource::Zdma0), intc_.line(InterruptSource::Zdma1)}),
      iis_(bus_, timing_),
      bdma_(bus_, timing_, addressSpace_, iis_,
            {intc_.line(InterruptSource::Bdma0), intc_.line(InterruptSource::Bdma1)}),
      codec_(gpio_, timing_, iis_, log_, [this] { return describe(cpu_.pc()); }),
      clock_(bus_, timing_,
             [this] {
                 idle_ = true;
                 // runUntil() looks at idle_ between slices, so the slice has to end here;
                 // otherwise the core would run on past the IDLE write.
                 timing_.breakSlice();
                 if (!intc_.canRequest() && !watchdog_.resets())
                     bus_.guestError(clock_,
                                     "IDLE entered with every interrupt masked (INTMSK, INTCON) and no "
                                     "watchdog reset: nothing can wake the core");
             }),
      watchdog_(bus_, timing_, intc_.line(InterruptSource::Wdt),
                [this] {
                    log_.once(LogKind::Info, "watchdog reset #" + std::to_string(++restarts_) + " at " +
                                                 std::to_string(toMilliseconds(timing_.now())) + " ms");
                    // The entry and mode that reset() wrote into the ROM still stand, so the same
                    // program is entered again in the same mode.
                    restart();
                }),
      timers_(bus_, timing_,
              {intc_.line(InterruptSource::Timer0), intc_.line(InterruptSource::Timer1),
               intc_.line(InterruptSource::Timer2), intc_.line(InterruptSource::Timer3),
               intc_.line(InterruptSource::Timer4), intc_.line(InterruptSource::Timer5)}),
      uart0_("UART0", bus_, timing_, intc_.line(InterruptSource::Urxd0), intc_.line(InterruptSource::Utxd0)),
      uart1_("UART1", bus_, timing_, intc_.line(InterruptSource::Urxd1), intc_.line(InterruptSource::Utxd1)),
      cpuWrapper_(bus_),
      busPriority_(bus_),
      // The core's memory timing follows the bank registers.
      memoryController_(bus_,
                        [this](const MemoryController::Registers& r) {
                            cpu_.setMemoryTiming(MemoryTiming({r.bwscon, r.bankcon, r.mrsr}));
                        }),
      blocks_{{
          // The chip's blocks, in the order a reset takes them: the
          // interrupt controller first, so that the lines the others lower
          // meet a controller already in its reset state.
          {InterruptController::kBase, InterruptController::kSize, &intc_, true, {}},
          {CpuWrapper::kBase, CpuWrapper::kSize, &cpuWrapper_, true, {}},
          {BusPriority::kBase, BusPriority::kSize, &busPriority_, true, {}},
          {MemoryController::kBase, MemoryController::kSize, &memoryController_, true, {}},
          {ClockPower::kBase, ClockPower::kSize, &clock_, true, {}},
          {Gpio::kBase, Gpio::kSize, &gpio_, true, BlockClock::Gpio},
          {Watchdog::kBase, Watchdog::kSize, &watchdog_, true, {}},
          {PwmTimers::kBase, PwmTimers::kSize, &timers_, true, BlockClock::PwmTimer},
          {Uart::kBase0, Uart::kSize, &uart0_, true, BlockClock::Uart0},
          {Uart::kBase1, Uart::kSize, &uart1_, true, BlockClock::Uart1},
          {Adc::kBase, Adc::kSize, &adc_, true, BlockClock::Adc},
          {Zdma::kBase, Zdma::kSize, &zdma_, true, BlockClock::Zdma},
          {Iis::kBase, Iis::kSize, &iis_, true, BlockClock::Iis},
          {Bdma::kBase, Bdma::kSize, &bdma_, true, BlockClock::Bdma},
          {LcdController::kBase, LcdController::kSize, &lcd_, true, BlockClock::Lcdc},
          // The board's devices on the bus, which the chip's reset does not reach.
          {SevenSegment::kBase, SevenSegment::kSize, &segs_, false, {}},
          {Keypad::kBase, Keypad::kSize, &keypad_, false, {}},
      }} {
    // An image shorter than the ROM leaves the rest at the 0xff that rom_ was filled with.
    std::copy(album_bootrom, album_bootrom + album_bootrom_size, rom_.begin());
    addressSpace_.mapMemory(BOOTROM_BASE, rom_, false);
    addressSpace_.mapMemory(kRamBase, ram_, true);
    addressSpace_.mapIo(kSocRegistersBase, kSocRegistersSize);
    addressSpace_.mapIo(SevenSegment::kBase, SevenSegment::kSize);
    addressSpace_.mapIo(kKeypadBase, kKeypadWindow);
    // The core sees the same space as the DMA engines.
    for (const auto& m : addressSpace_.memoryRegions()) cpu_.mapMemory(m.base, {m.host, m.size}, m.writable);
    // These loops take the lists as they stand now: a region or window added to addressSpace_
    // later would not reach the core.
    for (const auto& w : addressSpace_.ioWindows()) cpu_.mapIo(w.base, w.size);
    cpu_.setSymbolizer([this](std::uint32_t a) { return describe(a); });
    // This calls the core's requestStop(), not the board's: the slice ends but stopRequested_
    // stays clear, so runUntil() carries on with the next slice.
    timing_.setSliceBreaker([this] { cpu_.requestStop(); });

    log_.setLocator([this] { return LogWhere{cpu_.pc(), describe(cpu_.pc()), timing_.now()}; });
    for (const Block& b : blocks_) bus_.attach(b.base, b.size, *b.model, clockGate(b));
    adc_.setAnalogSource(&touch_);
    wirePins();
    // Until this call interruptLines_ is null, which wakeRequested() and takeInterrupts() treat as
    // no request.
    setInterruptLines(&intc_);
}

// A block without a clock in the table gets an empty gate; the others get the one clock_ makes for
// their clock.
Bus::Gate S3cev40::clockGate(const Block& block) {
    if (!block.clock) return {};
    return clock_.gate(*block.clock);
}

// The pins of the board's devices: the panel on the LCD controller's port D
// outputs, the console on UART0's PE1 and PE2.
void S3cev40::wirePins() {
    constexpr std::uint32_t kFirstFunction = 2;  // a PCONC..PCONG field of 10
    // Pin n's two-bit field is bits 2n+1:2n of the port's control register, so PE1 is PCONE 3:2.
    auto given = [this](Port port, int pin) { return gpio_.controlField(port, pin) == kFirstFunction; };
    // The model receives a predicate, not a result: the pin fields are read at the time of the
    // call, so the answer follows what the firmware has written by then.
    lcd_.setPins(
        [given] {
            // Eight fields of 10 make 0xaaaa; a single pin set otherwise fails the check.
            for (int pin = 0; pin < 8; ++pin)
                if (!given(Port::D, pin)) return false;
            return true;
        },
        "PD0-PD7 in their LCD function (PCOND = 0xaaaa)");
    uart0_.setPins({[given] { return given(Port::E, 1); }, "PE1 as TxD0 (PCONE 3:2 = 10)"},
                   {[given] { return given(Port::E, 2); }, "PE2 as RxD0 (PCONE 5:4 = 10)"});
}

// Works before a program is loaded too, giving the bare address, because the log and bus callbacks
// may ask at that stage.
std::string S3cev40::describe(std::uint32_t address) const {
    if (program_) return program_->describe(address);
    return hex32(address);
}

const ElfImage& S3cev40::program() const {
    if (!program_) throw std::logic_error("no program loaded");
    return *program_;
}

std::uint8_t* S3cev40::ram(std::uint32_t address, std::uint32_t length) {
    // The length is compared with the room left, not added to the address, so a huge length cannot
    // wrap around. Four bytes at 0x0c7ffffe are refused, as two remain.
    if (address >= kRamBase && address - kRamBase < kRamSize && length <= kRamEnd - address)
        return ram_.data() + (address - kRamBase);
    throw std::out_of_range("RAM access outside 0x0c000000..0x0c7fffff at " + hex32(address));
}

// memcpy allows an unaligned address; the bytes are taken in the host's order.
std::uint32_t S3cev40::read32(std::uint32_t address) {
    std::uint32_t value;
    std::memcpy(&value, ram(address, 4), 4);
    return value;
}

void S3cev40::write32(std::uint32_t address, std::uint32_t value) { std::memcpy(ram(address, 4), &value, 4); }

void S3cev40::loadProgram(const std::string& elfPath) { loadProgram(ElfImage::load(elfPath), elfPath); }

// RAM is written segment by segment as the checks go on, but program_ and the protected range
// change only after the last LoadError check. A refused image therefore leaves those as they were,
// though RAM may already hold part of it.
void S3cev40::loadProgram(ElfImage image, const std::string& name) {
    std::uint32_t low = UINT32_MAX, high = 0;
    auto insideRam = [](std::uint32_t address, std::uint32_t size) {
        // The upper bound is tested before the subtraction, which would wrap for an address beyond
        // kRamEnd.
        return address >= kRamBase && address <= kRamEnd && size <= kRamEnd - address;
    };
    for (const auto& seg : image.segments()) {
        if (!insideRam(seg.address, seg.memorySize))
            throw LoadError(name + ": segment at " + hex32(seg.address) + " lies outside RAM");
        std::uint8_t* dst = ram(seg.address, seg.memorySize);
        std::copy(seg.bytes.begin(), seg.bytes.end(), dst);
        // Clears what the file does not supply: with 0x100 file bytes and a memorySize of 0x120,
        // the last 0x20 bytes become zero. It relies on a segment never having more bytes than its
        // memorySize.
        ram_.clear(seg.address - kRamBase + seg.bytes.size(), seg.memorySize - seg.bytes.size());
        low = std::min(low, seg.address);
        high = std::max(high, seg.address + seg.memorySize);
    }
    // Sections that occupy memory but no file space (.bss and the like) are
    // zeroed even when the linker kept them out of every segment.
    for (const auto& sec : image.sections()) {
        // A section addressed below RAM is passed over without an error, while one that runs past
        // the end of RAM is refused.
        if (!sec.noBits || sec.address < kRamBase) continue;
        if (!insideRam(sec.address, sec.size))
            throw LoadError(name + ": section " + sec.name + " at " + hex32(sec.address) + " runs past the RAM");
        ram_.clear(sec.address - kRamBase, sec.size);
        high = std::max(high, sec.address + sec.size);
    }
    // low still has its starting value when the loop saw no segment; zeroed sections do not count,
    // since they raise high alone.
    if (low == UINT32_MAX) throw LoadError(name + ": no loadable segment");
    protectedStart_ = low;
    // The program may declare that part of its static storage (data that is
    // never written) can be covered by placed files.
    const ElfSymbol* end = image.findSymbol("__loader_protected_end");
    // The end is exclusive. Without the symbol, the range reaches the end of the highest segment
    // or zeroed section.
    protectedEnd_ = end ? end->address : high;
    // The symbol was looked up in image, so its address is read before the image is moved away.
    program_ = std::move(image);
}

void S3cev40::checkPlacement(std::uint32_t address, std::size_t size, const std::string& what) const {
    // Both ranges are half-open, so touching is not overlapping: 0x100 bytes at 0x0c000000 may sit
    // right below a program that starts at 0x0c000100. The RAM check below runs before the first
    // use, which keeps address + size within kRamEnd.
    auto overlaps = [&](std::uint32_t start, std::uint32_t end) { return address < end && address + size > start; };
    if (address < kRamBase || address > kRamEnd || size > kRamEnd - address)
        throw LoadError(what + ": " + std::to_string(size) + " bytes at " + hex32(address) + " leave the RAM");
    // Files are checked against the program, but loadProgram() does not check against files placed
    // earlier, so the program has to come first.
    if (program_ && overlaps(protectedStart_, protectedEnd_))
        throw LoadError(what + ": bytes at " + hex32(address) + " would cover the program (" + hex32(protectedStart_) +
                        ".." + hex32(protectedEnd_ - 1) + ")");
    if (overlaps(kStacksFloor, kRamEnd))
        throw LoadError(what + ": bytes at " + hex32(address) + " would cover the stacks and vector table (from " +
                        hex32(kStacksFloor) + ")");
}

void S3cev40::placeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t address, const std::string& what) {
    checkPlacement(address, bytes.size(), what);
    // The narrowing cast loses nothing, as checkPlacement() has already held the size to the
    // RAM's.
    std::copy(bytes.begin(), bytes.end(), ram(address, static_cast<std::uint32_t>(bytes.size())));
}

std::vector<std::uint8_t> ramFileBytes(const std::string& path) {
    try {
        return readFileBytes(path, kRamSize);
    } catch (const FileError& e) {
        // Turned into LoadError so that callers of placeFile() meet one exception type for an
        // unreadable file and a bad placement.
        throw LoadError(e.what());
    }
}

void S3cev40::placeFile(const std::string& path, std::uint32_t address) {
    placeBytes(ramFileBytes(path), address, path);
}

void S3cev40::reset(CpuMode mode) {
    // With no program loaded the boot ROM is given BOOTROM_HALT as its entry.
    std::uint32_t entry = program_ ? program_->entry() : BOOTROM_HALT;
    std::uint32_t modeWord = static_cast<std::uint32_t>(mode);
    std::memcpy(rom_.data() + BOOTROM_PARAM_ENTRY, &entry, 4);
    std::memcpy(rom_.data() + BOOTROM_PARAM_MODE, &modeWord, 4);
    // The board's devices are reset here and the chip's blocks in restart(), so no block is reset
    // twice. RAM is not touched: data the program changed stays changed unless the program is
    // loaded again.
    for (const Block& b : blocks_)
        if (!b.chip) b.model->reset();
    codec_.reset();  // on the IIS and the ports, not on the bus
    restart();
}

void S3cev40::restart() {
    for (const Block& b : blocks_)
        if (b.chip) b.model->reset();
    // The core starts as an ARM does after reset: Supervisor mode with IRQ and FIQ masked.
    cpu_.setCpsr(static_cast<std::uint32_t>(CpuMode::Supervisor) | kCpsrI | kCpsrF);
    cpu_.setPc(BOOTROM_BASE);
    // The watchdog can fire while the core idles; left set, the flag would keep the core waiting
    // for an interrupt instead of running the boot ROM.
    idle_ = false;
}

// Both parts are needed: the core's stop ends the slice, and the flag makes runUntil() return.
// runUntil() clears the flag on entry, so a request made between runs has no effect.
void S3cev40::requestStop() {
    stopRequested_ = true;
    cpu_.requestStop();
}

// The CPSR is not consulted: a request wakes the core even when masked, and takeInterrupts() then
// leaves it to the CPSR whether the handler is entered.
bool S3cev40::wakeRequested() const {
    return interruptLines_ && (interruptLines_->irqRequested() || interruptLines_->fiqRequested());
}

void S3cev40::takeInterrupts() {
    if (!interruptLines_) {
        cpu_.watchInterruptEnable(false, false);
        return;
    }
    bool fiq = interruptLines_->fiqRequested();
    // FIQ is offered first because its entry masks IRQ as well, which holds a simultaneous IRQ
    // back. Its vector is the ARM's fixed 0x1c, whereas the IRQ's comes from the interrupt
    // controller.
    if (fiq) cpu_.takeInterrupt(Exception::Fiq, 0x1c);
    bool irq = interruptLines_->irqRequested();
    if (irq) cpu_.takeInterrupt(Exception::Irq, interruptLines_->irqVector());
    // A request that stays up while the CPSR holds it back (during its own
    // handler, for one) is looked at again when the program unmasks it.
    cpu_.watchInterruptEnable(irq, fiq);
}

RunResult S3cev40::step() {
    timing_.runDue();
    if (idle_) {
        if (!wakeRequested()) {
            // With no event queued, time stands still and the step still returns TimeReached.
            if (auto next = timing_.nextEventTime()) timing_.idleUntil(*next);
            timing_.runDue();
            return {RunResult::Reason::TimeReached, timing_.now(), 0, {}};
        }
        // The step that finds the request goes on to execute an instruction as well.
        idle_ = false;
    }
    takeInterrupts();
    cpu_.step();
    timing_.runDue();
    return {RunResult::Reason::Stepped, timing_.now(), cpu_.pc(), {}};
}

RunResult S3cev40::runFor(VirtualTime duration) { return runUntil(timing_.now() + duration); }

RunResult S3cev40::runUntil(VirtualTime target) {
    stopRequested_ = false;
    for (;;) {
        // Events due exactly at the target fire before the time check, and a stop requested by one
        // of them wins over TimeReached.
        timing_.runDue();
        if (stopRequested_) return {RunResult::Reason::Stopped, timing_.now(), 0, {}};
        if (timing_.now() >= target) return {RunResult::Reason::TimeReached, timing_.now(), 0, {}};
        // No slice runs past the next event. At time 100 with a target of 1000 and an event at
        // 400, the core runs to 400, the event fires, and a new slice begins.
        VirtualTime sliceEnd = std::min(target, timing_.nextEventTime().value_or(target));
        if (idle_) {
            if (!wakeRequested()) {
                // Time jumps ahead without running the core; going round again fires the events
                // now due, which may request the interrupt that wakes it.
                timing_.idleUntil(sliceEnd);
                continue;
            }
            idle_ = false;
        }
        takeInterrupts();
        timing_.setSliceEnd(sliceEnd);
        switch (cpu_.run()) {
            // This leaves the switch, not the loop: the next pass decides whether the target or a
            // stop was reached.
            case BoardCpu::Stop::SliceOver: break;
            case BoardCpu::Stop::Breakpoint:
                return {RunResult::Reason::Breakpoint, timing_.now(), *cpu_.breakpointHit(), {}};
        }
    }
}

}  // namespace emu
