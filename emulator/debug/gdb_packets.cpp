/*
 * Converts between the raw byte stream of the GDB protocol and payloads, and between hex text and
 * binary values. PacketReader::feed is a state machine that keeps the partial packet between
 * calls, so input may arrive split anywhere; framePacket does the reverse for a whole reply. The
 * hex helpers report bad input as nullopt rather than a partial result.
 */
#include "debug/gdb_packets.h"

namespace emu::gdb {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

std::optional<PacketEvent> PacketReader::feed(char c) {
    using Kind = PacketEvent::Kind;
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
        case State::Idle:
            if (c == '$') {
                state_ = State::Data;
                // Each '$' starts from a clean slate, whatever the last packet left behind,
                // including a payload that was moved out.
                payload_.clear();
                oversized_ = false;
                sum_ = 0;
            } else if (c == '+') {
                return PacketEvent{Kind::Ack, {}};
            } else if (c == '-') {
                return PacketEvent{Kind::Nack, {}};
            } else if (c == '\x03') {
                return PacketEvent{Kind::Interrupt, {}};
            }
            return std::nullopt;  // line noise between packets
        case State::Data:
            if (c == '#') {
                state_ = State::Checksum1;
                return std::nullopt;
            }
            // The checksum covers the bytes as sent, so the '}' and the escaped byte count before
            // the XOR is undone.
            sum_ = static_cast<std::uint8_t>(sum_ + byte);
            if (c == '}') {
                state_ = State::Escape;
                return std::nullopt;
            }
            break;
        case State::Escape:
            sum_ = static_cast<std::uint8_t>(sum_ + byte);
            c = static_cast<char>(byte ^ 0x20);
            // Back to Data, then on to the append below: the restored character is payload even if
            // it is '#' or '}'.
            state_ = State::Data;
            break;
        case State::Checksum1:
            // A bad digit is kept as -1 and judged after the second one, so both checksum
            // characters are consumed before the reader returns to Idle.
            sent_ = hexDigit(c);
            state_ = State::Checksum2;
            return std::nullopt;
        case State::Checksum2: {
            state_ = State::Idle;
            const int low = hexDigit(c);
            // Tested before the size, so an oversized packet that was also damaged counts as
            // damaged.
            if (sent_ < 0 || low < 0 || (sent_ << 4 | low) != sum_) return PacketEvent{Kind::BadChecksum, {}};
            if (oversized_) return PacketEvent{Kind::Oversized, {}};
            return PacketEvent{Kind::Packet, std::move(payload_)};
        }
    }
    // A payload of exactly limit_ bytes still fits; one more marks the packet oversized, and
    // reading goes on without storing.
    if (payload_.size() < limit_)
        payload_ += c;
    else
        oversized_ = true;
    return std::nullopt;
}

std::string framePacket(std::string_view payload) {
    std::string out = "$";
    std::uint8_t sum = 0;
    // Adds to the output and the sum together, so escapes are counted as sent. "OK" sums to 0x4f +
    // 0x4b = 0x9a and becomes "$OK#9a".
    auto put = [&](char c) {
        out += c;
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    };
    for (char c : payload) {
        // '*' is escaped too, because in replies it marks run-length encoding.
        if (c == '$' || c == '#' || c == '}' || c == '*') {
            put('}');
            put(static_cast<char>(c ^ 0x20));
        } else {
            put(c);
        }
    }
    out += '#';
    out += kDigits[sum >> 4];
    out += kDigits[sum & 0xf];
    return out;
}

std::string toHex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xf];
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

std::string wordToHex(std::uint32_t value) {
    // Lowest byte first whatever the host's order: 0x12345678 becomes "78563412".
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    return toHex(std::string_view(bytes, 4));
}

std::optional<std::uint32_t> wordFromHex(std::string_view hex) {
    if (hex.size() != 8) return std::nullopt;
    auto bytes = fromHex(hex);
    if (!bytes) return std::nullopt;
    std::uint32_t v = 0;
    // Starts from the last byte, the most significant, and so undoes wordToHex.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>((*bytes)[i]);
    return v;
}

std::optional<std::uint32_t> parseHexNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<unsigned>(d);
        // Checked after each digit, so the 64-bit value cannot overflow. "100000000" fails at its
        // ninth digit, while leading zeros may be of any number.
        if (v > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

}  // namespace emu::gdb
