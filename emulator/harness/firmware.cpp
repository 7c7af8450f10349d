/*
 * Boots the firmware in an emulated board and then drives it from the host. Construction loads the
 * program and its files, resets the board and runs to main; a bare board stops after the reset.
 * Runs to a symbol and calls both rest on runTo(), which holds a breakpoint under the harness's
 * own owner and passes over the others. A call borrows the core: it saves the context, builds the
 * arguments on the current stack, runs until the function returns to the boot ROM's trap and
 * restores the context. Hooks and memory access work on the same live core and RAM.
 */
#include "firmware.h"

#include <cstring>
#include <stdexcept>

#include "board/album_files.h"
#include "board/bootrom/layout.h"

namespace emu {

namespace {

constexpr VirtualTime kBootLimit = milliseconds(100);

std::uint32_t alignDown8(std::uint32_t v) { return v & ~7u; }

// Why a run that was to reach `main` ended elsewhere.
std::string notAtMain(const RunResult& r, S3cev40& board) {
    const std::string where = board.describe(board.cpu().pc());
    switch (r.reason) {
        case RunResult::Reason::Halted: return r.message.empty() ? "the core halted at " + where : r.message;
        case RunResult::Reason::Stopped: return "stopped at " + where;
        case RunResult::Reason::TimeReached:
        case RunResult::Reason::Breakpoint:
        case RunResult::Reason::Stepped: break;
    }
    return "still running at " + where + " after " + std::to_string(kBootLimit / milliseconds(1)) +
           " ms of virtual time";
}

}  // namespace

Arg Arg::text(const std::string& s) {
    std::vector<std::uint8_t> b(s.begin(), s.end());
    // The firmware gets a C string, so the terminating zero is part of the buffer.
    b.push_back(0);
    return bytes(std::move(b));
}

Arg Arg::bytes(std::vector<std::uint8_t> b) {
    Arg a(0);
    a.isBuffer = true;
    a.buffer = std::move(b);
    return a;
}

Firmware::Firmware(FirmwareOptions options)
    : board_(std::make_unique<S3cev40>()),
      bare_(options.elf.empty()),
      breakpoints_(board_->cpu()),
      runOwner_(breakpoints_.newOwner("harness run to an address")) {
    if (!options.logToStderr) board_->log().setSink(nullptr);
    if (bare_) {
        board_->reset(options.startMode);
        return;
    }
    board_->loadProgram(options.elf);
    if (!options.album.empty()) placeAlbumFiles(*board_, options.album);
    for (const auto& f : options.files) board_->placeFile(f.path, f.address);
    board_->reset(options.startMode);
    RunResult r = runUntil("main", kBootLimit);
    // Anything but the breakpoint means main was not reached, and the constructor throws rather
    // than leave a half-booted object.
    if (r.reason != RunResult::Reason::Breakpoint)
        throw std::runtime_error("the boot ROM did not reach main: " + notAtMain(r, *board_));
}

std::uint32_t Firmware::address(const std::string& symbol) const { return elf().symbol(symbol).address; }

RunResult Firmware::run(VirtualTime duration) { return board_->runFor(duration); }

RunResult Firmware::runUntil(const std::string& symbol, VirtualTime limit) {
    return runTo(address(symbol), now() + limit);
}

// A run to an address inside another (a call from an observer) may share
// the address: the outer run lets it go.
RunResult Firmware::runTo(std::uint32_t at, VirtualTime end) {
    const bool added = breakpoints_.add(runOwner_, at);
    RunResult r;
    // Another owner's breakpoint only restarts the loop. end is an absolute time, so passing such
    // stops does not lengthen the limit.
    do {
        r = board_->runUntil(end);
    } while (r.reason == RunResult::Reason::Breakpoint && r.address != at);
    if (added) breakpoints_.remove(runOwner_, at);
    return r;
}

// Only the PC changes; the stack pointer and the other registers stay as main left them.
void Firmware::park() { board_->cpu().setPc(BOOTROM_RETURN_TRAP); }

RunResult Firmware::idle(VirtualTime duration) {
    const VirtualTime end = now() + duration;
    const bool added = breakpoints_.add(runOwner_, BOOTROM_RETURN_TRAP);
    // The result when duration is 0 and the loop never runs.
    RunResult r{RunResult::Reason::TimeReached, now(), 0, {}};
    while (now() < end) {
        // Set again on each pass, because an interrupt has woken the core by the time it comes
        // back to the trap.
        board_->setIdle(true);
        r = board_->runUntil(end);
        // A stop at the trap is a handler returning to the parked thread, so sleep goes on; any
        // other outcome ends the wait.
        if (r.reason != RunResult::Reason::Breakpoint || r.address != BOOTROM_RETURN_TRAP) break;
    }
    board_->setIdle(false);
    if (added) breakpoints_.remove(runOwner_, BOOTROM_RETURN_TRAP);
    return r;
}

CallResult Firmware::call(const std::string& function, const std::vector<Arg>& args, VirtualTime limit) {
    BoardCpu& cpu = board_->cpu();
    // Covers the core's context only: what the function changes in RAM stays changed after the
    // call.
    auto saved = cpu.saveContext();
    CallResult result;

    // The ARM procedure call standard wants sp on an 8-byte boundary at a function's entry, so
    // each step down is rounded.
    std::uint32_t sp = alignDown8(cpu.reg(13));
    std::vector<std::uint32_t> values;
    for (const Arg& a : args) {
        if (!a.isBuffer) {
            values.push_back(a.value);
            continue;
        }
        // With sp at 0x1000, a 5-byte buffer gives 0xffb, rounded down to 0xff8; the bytes start
        // there and the address becomes the argument.
        sp = alignDown8(sp - static_cast<std::uint32_t>(a.buffer.size()));
        writeBytes(sp, a.buffer);
        result.bufferAddresses.push_back(sp);
        values.push_back(sp);
    }
    // Values from the fifth on go on the stack, below the buffers, so that the fifth lies at sp
    // where the function looks for it. Six values take 8 bytes: the fifth at sp, the sixth at sp +
    // 4.
    if (values.size() > 4) {
        sp = alignDown8(sp - 4 * static_cast<std::uint32_t>(values.size() - 4));
        for (std::size_t i = 4; i < values.size(); ++i) write32(sp + 4 * static_cast<std::uint32_t>(i - 4), values[i]);
    }
    for (std::size_t i = 0; i < values.size() && i < 4; ++i) cpu.setReg(static_cast<int>(i), values[i]);
    cpu.setReg(13, sp);
    // The function's return lands on the trap, where runTo() waits with its breakpoint.
    cpu.setReg(14, BOOTROM_RETURN_TRAP);
    cpu.setPc(address(function));

    VirtualTime start = now();
    result.returned = runTo(BOOTROM_RETURN_TRAP, start + limit).reason == RunResult::Reason::Breakpoint;
    // Has to be read before the context is restored. If the call did not return, this is just what
    // r0 held when the run ended.
    result.value = cpu.reg(0);
    result.duration = now() - start;
    std::size_t b = 0;
    for (const Arg& a : args)
        if (a.isBuffer) {
            // Walks the addresses in the order they were pushed. As many bytes are read back as
            // were passed in, so a buffer shows what the function wrote within its size.
            result.buffers.push_back(
                readBytes(result.bufferAddresses[b++], static_cast<std::uint32_t>(a.buffer.size())));
        }
    // Done after a time-out too: the function is then abandoned midway and the core goes back to
    // where it was.
    cpu.restoreContext(*saved);
    return result;
}

CallSite Firmware::site() {
    BoardCpu& cpu = board_->cpu();
    // Valid only at a function's entry, while r0 to r3 and LR still hold what the caller put
    // there. Arguments past the fourth have to be read from sp.
    return {{cpu.reg(0), cpu.reg(1), cpu.reg(2), cpu.reg(3)}, cpu.reg(14), cpu.reg(13), now()};
}

int Firmware::observe(const std::string& function, std::function<void(const CallSite&)> observer) {
    return board_->cpu().addCodeHook(address(function), [this, observer = std::move(observer)] { observer(site()); });
}

int Firmware::standIn(const std::string& function, std::function<std::uint32_t(const CallSite&)> replacement) {
    return board_->cpu().addCodeHook(address(function), [this, replacement = std::move(replacement)] {
        CallSite s = site();
        BoardCpu& cpu = board_->cpu();
        // The host function runs first, then its result goes to r0 and the PC to the return
        // address taken at entry, so the body of the firmware function is skipped.
        cpu.setReg(0, replacement(s));
        cpu.setPc(s.returnAddress);
    });
}

void Firmware::remove(int hookId) { board_->cpu().removeCodeHook(hookId); }

std::uint8_t Firmware::read8(std::uint32_t address) { return *board_->ram(address, 1); }

std::uint16_t Firmware::read16(std::uint32_t address) {
    std::uint16_t v;
    // Copied rather than read through a cast pointer, so that an odd address is no problem for the
    // host.
    std::memcpy(&v, board_->ram(address, 2), 2);
    return v;
}

std::uint32_t Firmware::read32(std::uint32_t address) { return board_->read32(address); }

std::vector<std::uint8_t> Firmware::readBytes(std::uint32_t address, std::uint32_t length) {
    const std::uint8_t* p = board_->ram(address, length);
    return {p, p + length};
}

// Stops at the zero, which is not included, or after max characters, so a result of length max may
// be a cut string. Reading byte by byte touches nothing past the terminator.
std::string Firmware::readString(std::uint32_t address, std::uint32_t max) {
    std::string s;
    for (std::uint32_t i = 0; i < max; ++i) {
        char c = static_cast<char>(read8(address + i));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

void Firmware::write8(std::uint32_t address, std::uint8_t value) { *board_->ram(address, 1) = value; }

void Firmware::write32(std::uint32_t address, std::uint32_t value) { board_->write32(address, value); }

void Firmware::writeBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(board_->ram(address, static_cast<std::uint32_t>(bytes.size())), bytes.data(), bytes.size());
}

std::vector<std::uint8_t> Firmware::symbolBytes(const std::string& symbol) {
    const ElfSymbol& s = elf().symbol(symbol);
    // The length is the size the ELF symbol records, so a symbol of size 0 asks for no bytes.
    return readBytes(s.address, s.size);
}

}  // namespace emu
