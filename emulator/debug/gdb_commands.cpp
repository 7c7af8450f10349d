/*
 * Dispatches a packet on its first letter; q, Q and v packets go on to a second match on their
 * names. Handlers parse and check their arguments before they touch registers, memory or
 * breakpoints, so a malformed packet changes nothing. What needs the server, such as resuming,
 * detaching or a monitor command, is returned as an Action for the caller to carry out. The last
 * stop signal is kept between packets: the server sets it and '?' reports it.
 */
#include "debug/gdb_commands.h"

#include <cstdio>
#include <vector>

#include "debug/gdb_packets.h"
#include "debug/gdb_registers.h"
#include "debug/gdb_target_description.h"

namespace emu::gdb {

namespace {

using Reply = Commands::Reply;
using Action = Commands::Action;

const Reply kError{"E01"};
const Reply kFault{"E14"};
const Reply kOk{"OK"};
const Reply kUnsupported{""};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "a,b" (and "a,b:rest" with `rest`): two hex numbers.
bool pair(std::string_view args, std::uint32_t& a, std::uint32_t& b, std::string_view* rest = nullptr) {
    const auto comma = args.find(',');
    if (comma == std::string_view::npos) return false;
    std::string_view second = args.substr(comma + 1);
    // The colon is required when the caller asks for `rest`, and is cut off before the second
    // number is parsed, since parseHexNumber takes nothing but hex digits.
    if (rest) {
        const auto colon = second.find(':');
        if (colon == std::string_view::npos) return false;
        *rest = second.substr(colon + 1);
        second = second.substr(0, colon);
    }
    auto x = parseHexNumber(args.substr(0, comma));
    auto y = parseHexNumber(second);
    // An empty number fails here too, so ",4" is malformed; `a` and `b` are assigned only when
    // both parse.
    if (!x || !y) return false;
    a = *x;
    b = *y;
    return true;
}

}  // namespace

Commands::Commands(Firmware& firmware, Breakpoints::Owner owner, Watchpoints& watchpoints)
    : firmware_(firmware), owner_(owner), watchpoints_(watchpoints), memory_(firmware.board()) {}

// Signal 5 gives "T05thread:1;", and with a watched address of 0xc000010
// "T05watch:c000010;thread:1;". The signal is always two hex digits, as the protocol fixes their
// width.
std::string Commands::stopReply(int signal, std::optional<std::uint32_t> watched) {
    const char digits[] = "0123456789abcdef";
    std::string r = std::string("T") + digits[(signal >> 4) & 0xf] + digits[signal & 0xf];
    if (watched) {
        // The longest field is "watch:", eight digits and ";", 15 characters and the terminator,
        // so it fits.
        char field[24];
        std::snprintf(field, sizeof field, "watch:%x;", *watched);
        r += field;
    }
    return r + "thread:1;";
}

Reply Commands::handle(std::string_view p) {
    // Must come before p[0] and substr(1), which need at least one character.
    if (p.empty()) return kUnsupported;
    const std::string_view args = p.substr(1);
    switch (p[0]) {
        case '?': return {stopReply(lastSignal_)};
        case 'g': return readRegisters();
        case 'G': return writeRegisters(args);
        case 'p': return readRegister(args);
        case 'P': return writeRegister(args);
        case 'm': return readMemory(args);
        case 'M': return writeMemory(args);
        case 'Z': return breakpoint(args, true);
        case 'z': return breakpoint(args, false);
        case 'c': return resume(args, Action::Continue);
        case 's': return resume(args, Action::Step);
        case 'D': return {"OK", Action::Detach};
        case 'k': return {"", Action::Kill};
        case 'H': return kOk;  // one thread: every thread is it
        case 'T': return args == "1" ? kOk : kError;
        case 'q':
        case 'Q': return query(p);
        case 'v': return vPacket(p);
        default: return kUnsupported;
    }
}

Reply Commands::query(std::string_view p) {
    if (startsWith(p, "qSupported")) {
        // The size in hex, as the protocol has it (GDB sends memory writes
        // up to it).
        char size[16];
        // 16384 is announced as "4000".
        std::snprintf(size, sizeof size, "%zx", kPacketSize);
        return {std::string("PacketSize=") + size + ";qXfer:features:read+;QStartNoAckMode+;vContSupported+"};
    }
    // The server sends this OK before it turns acknowledgements off, so the order is kept by the
    // Action and not by the text.
    if (p == "QStartNoAckMode") return {"OK", Action::NoAck};
    if (startsWith(p, "qXfer:features:read:")) return targetXml(p.substr(20));
    // "1" tells GDB that it attached to something already running, so on quitting it detaches by
    // default instead of killing.
    if (p == "qAttached") return {"1"};
    if (p == "qC") return {"QC1"};
    // The thread list takes two requests: "m1" names the only thread, and the "l" that answers the
    // follow-up ends the list.
    if (p == "qfThreadInfo") return {"m1"};
    if (p == "qsThreadInfo") return {"l"};
    // OK means that no symbol lookups are wanted from GDB.
    if (startsWith(p, "qSymbol")) return kOk;
    if (startsWith(p, "qRcmd,")) {
        // The command's text travels as hex; it is decoded here and left for the server to parse
        // and answer.
        auto text = fromHex(p.substr(6));
        if (!text) return kError;
        return {*text, Action::Monitor};
    }
    return kUnsupported;
}

Reply Commands::vPacket(std::string_view p) {
    // GDB uses vCont only when c, C, s and S are all listed, so the signal forms are offered
    // although the signal they carry is ignored.
    if (p == "vCont?") return {"vCont;c;C;s;S;t"};
    if (startsWith(p, "vCont;")) return vCont(p.substr(6));
    if (startsWith(p, "vKill")) return {"", Action::Kill};
    return kUnsupported;
}

// The first action that applies to our one thread decides.
Reply Commands::vCont(std::string_view actions) {
    while (!actions.empty()) {
        const auto end = actions.find(';');
        std::string_view a = actions.substr(0, end);
        const auto colon = a.find(':');
        // An action without a thread applies to all threads; "-1" also means all, and "p1.1" is
        // thread 1 of process 1. In "c:2;s:1" the first action is passed over and the second makes
        // it a step.
        const bool ours = colon == std::string_view::npos || a.substr(colon + 1) == "1" ||
                          a.substr(colon + 1) == "-1" || a.substr(colon + 1) == "p1.1";
        if (ours && !a.empty()) {
            if (a[0] == 's' || a[0] == 'S') return {"", Action::Step};
            if (a[0] == 'c' || a[0] == 'C') return {"", Action::Continue};
            if (a[0] == 't') return {stopReply(kSigInt)};
            return kError;
        }
        // Without this test, end + 1 would wrap to 0 after the last action and the loop would
        // repeat it for ever.
        if (end == std::string_view::npos) break;
        actions = actions.substr(end + 1);
    }
    return kError;
}

Reply Commands::readRegisters() {
    std::string out;
    const BoardCpu& cpu = firmware_.board().cpu();
    // The gdb:: prefix is needed: inside the class, the plain name finds the member readRegister,
    // which takes packet text.
    for (std::size_t i = 0; i < registers().size(); ++i) out += wordToHex(gdb::readRegister(cpu, i));
    return {out};
}

Reply Commands::writeRegisters(std::string_view hex) {
    // Eight digits make one register, so a length that is not a multiple of 8 cuts one short.
    if (hex.size() % 8) return kError;
    // A shorter packet writes just the registers it holds, 136 digits being r0 to the CPSR; words
    // past the table are ignored.
    const std::size_t count = std::min(hex.size() / 8, registers().size());
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < count; ++i) {
        auto v = wordFromHex(hex.substr(i * 8, 8));
        // All values are decoded before any is written, so a bad digit late in the packet leaves
        // the registers as they were.
        if (!v) return kError;
        values.push_back(*v);
    }
    // The CPSR first: the banked registers then land in the mode it names.
    BoardCpu& cpu = firmware_.board().cpu();
    if (count > 16) gdb::writeRegister(cpu, 16, values[16]);
    for (std::size_t i = 0; i < count; ++i)
        if (i != 16) gdb::writeRegister(cpu, i, values[i]);
    return kOk;
}

Reply Commands::readRegister(std::string_view args) {
    auto n = parseHexNumber(args);
    if (!n || *n >= registers().size()) return kError;
    return {wordToHex(gdb::readRegister(firmware_.board().cpu(), *n))};
}

Reply Commands::writeRegister(std::string_view args) {
    const auto eq = args.find('=');
    if (eq == std::string_view::npos) return kError;
    auto n = parseHexNumber(args.substr(0, eq));
    auto v = wordFromHex(args.substr(eq + 1));
    // The range check belongs here, because the free function indexes its table with the number as
    // given.
    if (!n || !v || *n >= registers().size()) return kError;
    gdb::writeRegister(firmware_.board().cpu(), *n, *v);
    return kOk;
}

Reply Commands::readMemory(std::string_view args) {
    std::uint32_t address = 0, length = 0;
    if (!pair(args, address, length)) return kError;
    // The reply is two digits a byte and must fit the packet size.
    length = std::min<std::uint32_t>(length, kPacketSize / 2);
    const std::string bytes = memory_.read(address, length);
    // Only a read that gets no byte at all is a fault; one that runs off the end of mapped memory
    // returns the part before it.
    if (bytes.empty() && length > 0) return kFault;
    return {toHex(bytes)};
}

Reply Commands::writeMemory(std::string_view args) {
    std::uint32_t address = 0, length = 0;
    std::string_view data;
    if (!pair(args, address, length, &data)) return kError;
    auto bytes = fromHex(data);
    // The stated length must match the data, so a truncated packet writes nothing.
    if (!bytes || bytes->size() != length) return kError;
    return memory_.write(address, *bytes) ? kOk : kFault;
}

// Z0 (software) and Z1 (hardware) are the same thing here: the core stops
// before the instruction, whatever its state, without touching memory; no
// instruction starts at an odd address, so none is set there.  Z2 watches
// writes, its "kind" the length watched (E01 past the watch limit).
Reply Commands::breakpoint(std::string_view args, bool insert) {
    // For "Z0,8000,4" `args` is "0,8000,4": the type digit and its comma are checked here, and
    // pair() gets "8000,4".
    if (args.size() < 2 || args[1] != ',') return kError;
    // The empty reply, unlike an error, tells GDB that the type is not supported at all.
    if (args[0] != '0' && args[0] != '1' && args[0] != '2') return kUnsupported;
    std::uint32_t address = 0, kind = 0;
    std::string_view rest = args.substr(2);
    rest = rest.substr(0, rest.find(';'));  // conditions are GDB's to evaluate
    if (!pair(rest, address, kind)) return kError;
    if (args[0] == '2') {
        if (!insert) return watchpoints_.remove(address, kind) ? kOk : kError;
        switch (watchpoints_.add(memory_, address, kind)) {
            case Watchpoints::Added::Ok: return kOk;
            case Watchpoints::Added::TooLarge: return kError;
            case Watchpoints::Added::Unreadable: return kFault;
        }
    }
    if (address & 1) return kError;
    Breakpoints& b = firmware_.breakpoints();
    // The owner keeps GDB's breakpoints apart from those that others set on the same firmware.
    if (insert)
        b.add(owner_, address);
    else
        b.remove(owner_, address);
    return kOk;
}

// An optional address moves the PC before the run; if it does not parse, the PC stays and nothing
// resumes. The text is empty because the answer to a resume is the later stop reply.
Reply Commands::resume(std::string_view address, Action action) {
    if (!address.empty()) {
        auto a = parseHexNumber(address);
        if (!a) return kError;
        firmware_.board().cpu().setPc(*a);
    }
    return {"", action};
}

Reply Commands::targetXml(std::string_view args) {
    // "target.xml:OFFSET,LENGTH"
    constexpr std::string_view kAnnex = "target.xml:";
    if (!startsWith(args, kAnnex)) return {"E00"};
    std::uint32_t offset = 0, length = 0;
    if (!pair(args.substr(kAnnex.size()), offset, length)) return kError;
    const std::string& xml = targetDescription();
    if (offset >= xml.size()) return {"l"};
    // One character of the packet goes to the leading "l" or "m".
    length = std::min<std::uint32_t>(length, kPacketSize - 1);
    const std::string part = xml.substr(offset, length);
    // "m" says that more follows, "l" that this is the last part. With 5000 bytes of XML, a
    // request for 0,fff gets "m" and 4095 bytes, and one for fff,fff gets "l" and the remaining
    // 905.
    return {(offset + part.size() >= xml.size() ? "l" : "m") + part};
}

}  // namespace emu::gdb
