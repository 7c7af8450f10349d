// The framing of the GDB remote serial protocol: `$payload#cs`, the
// checksum the sum of the payload's bytes modulo 256 in two hex digits,
// acknowledged with '+' (or '-' to ask again); '}' escapes the next byte
// (XOR 0x20); a lone 0x03 between packets is an interrupt request.
//
// PacketReader takes the bytes as they come off the connection and tells
// what they make, one event at a time.  It never grows past its limit: a
// packet longer than the PacketSize we advertise is read to its end and
// reported as Oversized (the stub answers it with an error, which GDB
// shows, rather than a '-' that would only bring it back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace emu::gdb {

// The largest payload we accept, announced in qSupported.
constexpr std::size_t kPacketSize = 16384;

struct PacketEvent {
    enum class Kind { Packet, BadChecksum, Oversized, Ack, Nack, Interrupt };
    Kind kind;
    std::string payload;  // Packet: unescaped
};

class PacketReader {
public:
    explicit PacketReader(std::size_t limit = kPacketSize) : limit_(limit) {}
    // One byte off the connection; an event when it completes one.
    std::optional<PacketEvent> feed(char c);

private:
    enum class State { Idle, Data, Escape, Checksum1, Checksum2 };
    std::size_t limit_;
    State state_ = State::Idle;
    std::string payload_;
    bool oversized_ = false;
    std::uint8_t sum_ = 0;
    int sent_ = 0;  // the checksum the packet carries, its first digit in
};

// `$payload#cs`, with '$', '#', '}' and '*' in the payload escaped.
std::string framePacket(std::string_view payload);

// Hex of bytes, two lower-case digits each, and back (nullopt on a bad digit).
std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);
// A 32-bit value as GDB sends registers: little-endian bytes in hex.
std::string wordToHex(std::uint32_t value);
std::optional<std::uint32_t> wordFromHex(std::string_view hex);
// A number in plain hex ("1f"); nullopt when empty, not hex or over 32 bits.
std::optional<std::uint32_t> parseHexNumber(std::string_view text);

}  // namespace emu::gdb
