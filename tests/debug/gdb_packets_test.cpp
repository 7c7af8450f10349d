// The packet layer of the GDB stub: framing, checksums, escapes, limits.
#include "debug/gdb_packets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using emu::gdb::PacketEvent;
using emu::gdb::PacketReader;
using Kind = PacketEvent::Kind;

// Bytes that complete nothing add no event, so the counts checked in the tests also show that
// nothing extra was reported.
std::vector<PacketEvent> feed(PacketReader& r, std::string_view bytes) {
    std::vector<PacketEvent> out;
    for (char c : bytes)
        if (auto e = r.feed(c)) out.push_back(*e);
    return out;
}

TEST(GdbPackets, ReadsPacketsAcksAndInterruptsBetweenThem) {
    PacketReader r;
    // The '+' inside the payload is data, not an ack, and the junk before the last '$' gives no
    // event. The checksum is the byte sum modulo 256: '?' alone is 0x3f.
    auto events = feed(r, "+$qSupported:multiprocess+#c6-\x03junk$?#3f");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, Kind::Ack);
    EXPECT_EQ(events[1].kind, Kind::Packet);
    EXPECT_EQ(events[1].payload, "qSupported:multiprocess+");
    EXPECT_EQ(events[2].kind, Kind::Nack);
    EXPECT_EQ(events[3].kind, Kind::Interrupt);
    EXPECT_EQ(events[4].payload, "?");
}

TEST(GdbPackets, BadChecksumsAreReportedAndTheNextPacketStillReads) {
    // Wrong sums and digits that are not hex are treated alike; the good packet after each one
    // shows that the reader found its place again.
    for (const char* bad : {"$?#00", "$?#zz", "$?#3e", "$m0,4#00"}) {
        PacketReader r;
        auto events = feed(r, std::string(bad) + "$?#3f");
        ASSERT_EQ(events.size(), 2u) << bad;
        EXPECT_EQ(events[0].kind, Kind::BadChecksum) << bad;
        EXPECT_EQ(events[1].kind, Kind::Packet) << bad;
        EXPECT_EQ(events[1].payload, "?") << bad;
    }
}

TEST(GdbPackets, AnOversizedPacketIsReadToItsEndAndReportedOnce) {
    // The limit is 8 bytes: the 100 letters give one event rather than one per excess byte, and
    // "g" still fits.
    PacketReader r(8);
    const std::string big(100, 'a');
    auto events = feed(r, emu::gdb::framePacket(big) + emu::gdb::framePacket("g"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::Oversized);
    EXPECT_EQ(events[1].payload, "g");
}

TEST(GdbPackets, FramingEscapesAndTheReaderUndoesIt) {
    const std::string payload = "a$b#c}d*e";
    const std::string framed = emu::gdb::framePacket(payload);
    // The search starts at 1 to pass over the opening '$'.
    EXPECT_EQ(framed.find('$', 1), std::string::npos);
    EXPECT_EQ(framed.find('*'), std::string::npos);
    PacketReader r;
    auto events = feed(r, framed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, payload);
    // 'O' and 'K' are 0x4f + 0x4b = 0x9a.
    EXPECT_EQ(emu::gdb::framePacket("OK"), "$OK#9a");
}

TEST(GdbPackets, HexHelpers) {
    // Words travel in the target's little-endian byte order, lowest byte first, whereas
    // parseHexNumber reads ordinary numbers with the highest digit first.
    EXPECT_EQ(emu::gdb::wordToHex(0x12345678), "78563412");
    EXPECT_EQ(emu::gdb::wordFromHex("78563412"), 0x12345678u);
    EXPECT_FALSE(emu::gdb::wordFromHex("785634"));
    EXPECT_FALSE(emu::gdb::fromHex("0g"));
    EXPECT_EQ(emu::gdb::fromHex("41ff"), std::string("A\xff"));
    EXPECT_EQ(emu::gdb::parseHexNumber("c0000000"), 0xc0000000u);
    EXPECT_FALSE(emu::gdb::parseHexNumber("100000000"));
    EXPECT_FALSE(emu::gdb::parseHexNumber(""));
}

}  // namespace
