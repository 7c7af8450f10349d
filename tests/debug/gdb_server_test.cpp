// The stub over a real TCP connection, in one thread: the test writes
// bytes as GDB would, lets the server serve them and reads its answer.
#include "debug/gdb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "debug/gdb_packets.h"
#include "debug/gdb_registers.h"
#include "harness/album/auto_calibrator.h"
#include "harness/album/main_menu.h"
#include "harness/digit_counter.h"
#include "harness/input_schedule.h"
#include "harness/run_step.h"

namespace {

using emu::gdb::framePacket;

// A client connected to the stub's port on this machine.
int connectTo(int port) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return client;
}

class GdbServerTest : public ::testing::Test {
protected:
    GdbServerTest() : server(fw, "127.0.0.1", 0, true), client(connectTo(server.port())) { server.serve(100); }
    ~GdbServerTest() override {
        if (client >= 0) close(client);
    }

    // Sends `bytes`, serves them and returns everything the stub answered
    // until it has been quiet for a moment.
    std::string exchange(const std::string& bytes) {
        send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::string out;
        // Three polls without data end the exchange, so a reply must begin within a few turns of
        // serve. A closed connection ends it at once, with whatever has arrived.
        for (int quiet = 0; quiet < 3;) {
            server.serve(5);
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) {
                ++quiet;
                continue;
            }
            char buffer[65536];
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    std::string ask(const std::string& payload) { return exchange(framePacket(payload)); }
    // The stub's ack comes first, then the framed reply; this form holds only while acks are on.
    static std::string answer(const std::string& payload) { return "+" + framePacket(payload); }

    emu::Firmware fw;
    emu::gdb::GdbServer server;
    int client;
};

TEST_F(GdbServerTest, AnswersAsTheProtocolSaysToBadAndUnknownPackets) {
    struct Case {
        std::string sent, expected;
    } cases[] = {
        {"$?#00", "-"},                                         // bad checksum: asked again
        {framePacket("qNoSuchQuery"), answer("")},              // unknown query: empty reply
        {framePacket("vNoSuchPacket"), answer("")},             //
        {framePacket("!"), answer("")},                         // unknown command
        {framePacket(std::string(20000, 'm')), answer("E01")},  // beyond PacketSize
        {framePacket("m zz,4"), answer("E01")},                 // malformed
        {framePacket("m0,"), answer("E01")},                    //
        {framePacket("p999"), answer("E01")},                   // no such register
        {framePacket("m30000000,4"), answer("E14")},            // nothing mapped there
        {framePacket("M0,4:00000000"), answer("E14")},          // the boot ROM is read-only
        {framePacket("Z4,c000000,4"), answer("")},              // access watchpoints: not offered
        {framePacket("Z2,30000000,4"), answer("E14")},          // a watchpoint on nothing
        {framePacket("Z2,c000000,100000"), answer("E01")},      // more than the watch limit
        {framePacket("Z0,c000001,4"), answer("E01")},           // no instruction starts at an odd address
        {framePacket("z0,c000001,4"), answer("E01")},           //
        {"garbage\x01" + framePacket("?"), answer("T05thread:1;")},
    };
    for (const Case& c : cases) EXPECT_EQ(exchange(c.sent), c.expected) << c.sent.substr(0, 40);
    EXPECT_TRUE(server.connected());
    EXPECT_TRUE(server.stopped());
}

// The JTAG server's commands a load script uses: the board runs on its own
// after `reset run` only during a `sleep`, in virtual time.
TEST_F(GdbServerTest, MonitorResetRunSleepAndHalt) {
    auto monitor = [&](const std::string& text) { return ask("qRcmd," + emu::gdb::toHex(text)); };
    const emu::VirtualTime start = fw.now();
    EXPECT_EQ(monitor("reset halt"), answer("OK"));
    EXPECT_EQ(fw.board().cpu().pc(), 0u);
    EXPECT_EQ(monitor("reset run"), answer("OK"));
    EXPECT_EQ(fw.now(), start);
    EXPECT_EQ(monitor("sleep 5"), answer("OK"));
    const emu::VirtualTime slept = fw.now();
    EXPECT_NEAR(emu::toMilliseconds(slept - start), 5, 0.001);  // to the instruction's end
    EXPECT_NE(fw.board().cpu().pc(), 0u);                       // the boot ROM has entered the program again
    EXPECT_EQ(monitor("halt"), answer("OK"));
    EXPECT_EQ(monitor("sleep 5"), answer("OK"));
    EXPECT_EQ(fw.now(), slept);
    EXPECT_TRUE(server.stopped());
    for (const char* unknown : {"frobnicate", "reset now", "sleep soon", ""})
        EXPECT_EQ(monitor(unknown), answer("O" + emu::gdb::toHex(emu::gdb::kMonitorUsage)) + framePacket("E01"))
            << unknown;
}

TEST_F(GdbServerTest, OffersPacketSizeAndTheTargetDescription) {
    EXPECT_EQ(ask("qSupported:multiprocess+;xmlRegisters=arm"),
              answer("PacketSize=4000;qXfer:features:read+;QStartNoAckMode+;vContSupported+"));
    std::string xml;
    for (std::uint32_t offset = 0;;) {
        char request[80];
        std::snprintf(request, sizeof request, "qXfer:features:read:target.xml:%x,100", offset);
        const std::string r = ask(request);
        ASSERT_GE(r.size(), 5u);
        const std::string part = r.substr(3, r.size() - 6);
        xml += part;
        offset += static_cast<std::uint32_t>(part.size());
        if (r[2] == 'l') break;
        ASSERT_EQ(r[2], 'm');
    }
    EXPECT_NE(xml.find("<feature name=\"org.gnu.gdb.arm.core\">"), std::string::npos);
    EXPECT_NE(xml.find("<reg name=\"cpsr\" bitsize=\"32\" regnum=\"16\""), std::string::npos);
    EXPECT_NE(xml.find("<reg name=\"spsr_irq\""), std::string::npos);
    EXPECT_EQ(xml.find("</target>"), xml.size() - 10);
}

TEST_F(GdbServerTest, RegistersOfEveryModeReadAndWritten) {
    emu::BoardCpu& cpu = fw.board().cpu();
    const std::string g = ask("g");
    ASSERT_EQ(g.size(), 1 + 1 + emu::gdb::registers().size() * 8 + 3);
    EXPECT_EQ(g.substr(2 + 15 * 8, 8), emu::gdb::wordToHex(cpu.pc()));
    EXPECT_EQ(g.substr(2 + 16 * 8, 8), emu::gdb::wordToHex(cpu.cpsr()));

    EXPECT_EQ(ask("P3=78563412"), answer("OK"));
    EXPECT_EQ(cpu.reg(3), 0x12345678u);
    // sp_irq, by its number in the table, without leaving the mode.
    const auto& regs = emu::gdb::registers();
    std::size_t spIrq = 0;
    while (regs[spIrq].name != "sp_irq") ++spIrq;
    char p[40];
    std::snprintf(p, sizeof p, "P%zx=00f07f0c", spIrq);
    const emu::CpuMode mode = cpu.mode();
    EXPECT_EQ(ask(p), answer("OK"));
    EXPECT_EQ(cpu.bankedReg(emu::CpuMode::Irq, 13), 0x0c7ff000u);
    EXPECT_EQ(cpu.mode(), mode);
    std::snprintf(p, sizeof p, "p%zx", spIrq);
    EXPECT_EQ(ask(p), answer("00f07f0c"));
}

TEST_F(GdbServerTest, MemoryReadsDoNotPopAFifoAndWritesLand) {
    // A byte in UART0's receive FIFO (set up by sys_init), with the
    // firmware kept away from it.
    ASSERT_EQ(fw.runUntil("timers_init", emu::seconds(1)).reason, emu::RunResult::Reason::Breakpoint);
    fw.park();
    fw.type("x");
    fw.idle(emu::milliseconds(5));
    constexpr std::uint32_t kUtrstat0 = 0x01d00010;
    ASSERT_EQ(fw.board().uart0().peek(kUtrstat0 - 0x01d00000) & 1, 1u);
    // Asked twice, because a read that popped the FIFO would give 'x' (0x78) only the first time.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ask("m1d00024,1"), answer("78"));
    EXPECT_EQ(fw.board().uart0().peek(kUtrstat0 - 0x01d00000) & 1, 1u) << "the FIFO still holds it";
    // A read through the device itself does return the byte, so the stub's answers came from a
    // real FIFO entry.
    EXPECT_EQ(fw.board().uart0().read(0x24, 1), 'x');

    const std::uint32_t at = fw.address("loadingText");
    char m[60];
    // The data are bytes in memory order, 'K' then 'O', written over the first two letters of the
    // text.
    std::snprintf(m, sizeof m, "M%x,2:4b4f", at);
    EXPECT_EQ(ask(m), answer("OK"));
    EXPECT_EQ(fw.readString(at).substr(0, 4), "KOrg");
}

TEST_F(GdbServerTest, BreakpointStepContinueAndInterrupt) {
    const std::uint32_t target = fw.address("sys_init");
    char z[40];
    std::snprintf(z, sizeof z, "Z0,%x,4", target);
    EXPECT_EQ(ask(z), answer("OK"));
    // The leading '+' acknowledges the previous OK. A continue gets only its ack at first; the
    // stop reply follows when the program stops.
    EXPECT_EQ(exchange("+" + framePacket("vCont;c")), "+");
    EXPECT_FALSE(server.stopped());
    EXPECT_TRUE(server.runUntil(fw.now() + emu::seconds(1)));
    EXPECT_TRUE(server.stopped());
    EXPECT_EQ(fw.board().cpu().pc(), target);
    // Nothing is sent, so the stop reply arrives without an ack in front.
    EXPECT_EQ(exchange(""), framePacket("T05thread:1;"));

    EXPECT_EQ(ask("s"), answer("T05thread:1;"));
    EXPECT_EQ(fw.board().cpu().pc(), target + 4);
    // While the stub is stopped, runUntil returns true without moving the clock, even with a
    // target a second ahead.
    const emu::VirtualTime held = fw.now();
    EXPECT_TRUE(server.runUntil(held + emu::seconds(1)));
    EXPECT_EQ(fw.now(), held) << "time stands still while stopped";

    std::snprintf(z, sizeof z, "z0,%x,4", target);
    EXPECT_EQ(ask(z), answer("OK"));
    EXPECT_EQ(ask("c"), "+");
    EXPECT_TRUE(server.runUntil(fw.now() + emu::milliseconds(1)));
    // The interrupt is a bare byte outside any packet, so no ack precedes the reply. It reports
    // signal 2, where breakpoints and steps report 5.
    EXPECT_EQ(exchange("\x03"), framePacket("T02thread:1;"));
    EXPECT_TRUE(server.stopped());

    // Detaching also lets the program go: stopped() turns false although no continue was sent.
    EXPECT_EQ(ask("D"), answer("OK"));
    EXPECT_FALSE(server.connected());
    EXPECT_FALSE(server.stopped());
}

TEST_F(GdbServerTest, KillEndsTheRunAndNoAckModeDropsAcks) {
    // The reply to this request is still acked; the mode applies from the next packet on.
    EXPECT_EQ(ask("QStartNoAckMode"), answer("OK"));
    EXPECT_EQ(ask("?"), framePacket("T05thread:1;"));
    EXPECT_EQ(exchange("$?#00"), "") << "no '-' without acks";
    exchange(framePacket("k"));
    EXPECT_TRUE(server.killed());
    EXPECT_FALSE(server.connected());
}

TEST_F(GdbServerTest, AWriteWatchpointStopsRightAfterTheHandlerSetsTheFlag) {
    // Past the calibration (a host finger) to the slideshow, where a push
    // button's interrupt handler sets flagPb.
    emu::AutoCalibrator finger(fw.board());
    emu::InputSchedule in(fw.board(), fw.now());
    ASSERT_EQ(emu::leaveMainMenu(fw, in).reason, emu::RunResult::Reason::Breakpoint);
    ASSERT_EQ(fw.runUntil("photoSlider", emu::seconds(10)).reason, emu::RunResult::Reason::Breakpoint);
    const std::uint32_t flag = fw.address("flagPb");
    // The flag must start at 0, so that the 1 read after the stop can only come from the watched
    // write.
    ASSERT_EQ(fw.read8(flag), 0);
    char z[40];
    std::snprintf(z, sizeof z, "Z2,%x,1", flag);
    EXPECT_EQ(ask(z), answer("OK"));
    EXPECT_EQ(ask("Z3,0,1"), answer("")) << "read watchpoints are not offered";
    // The press is scheduled 20 ms ahead in emulated time, so it happens only once the continue
    // lets the clock run.
    in.pressButton(fw.now() + emu::milliseconds(20), emu::Button::Left, emu::milliseconds(50));
    EXPECT_EQ(ask("c"), "+");
    // Up to 100 steps of 10 ms give the handler one emulated second to run; the loop ends early
    // once the watchpoint stops the program.
    for (int i = 0; i < 100 && !server.stopped(); ++i) ASSERT_TRUE(server.runUntil(fw.now() + emu::milliseconds(10)));
    ASSERT_TRUE(server.stopped());
    char expected[40];
    // The stop reply names the watched address in hex, which tells GDB which watchpoint fired.
    std::snprintf(expected, sizeof expected, "T05watch:%x;thread:1;", flag);
    EXPECT_EQ(exchange(""), framePacket(expected));
    EXPECT_EQ(fw.read8(flag), 1);
    EXPECT_EQ(fw.board().cpu().mode(), emu::CpuMode::Irq) << "stopped inside the handler";
    std::snprintf(z, sizeof z, "z2,%x,1", flag);
    EXPECT_EQ(ask(z), answer("OK"));
}

TEST_F(GdbServerTest, AWriteAcrossTheEndOfAMappedRegionWritesNothing) {
    constexpr std::uint32_t kLastRamWord = 0x0c7ffffc;
    fw.board().write32(kLastRamWord, 0x11223344);
    EXPECT_EQ(ask("Mc7ffffe,4:aabbccdd"), answer("E14"));
    EXPECT_EQ(fw.board().read32(kLastRamWord), 0x11223344u);
}

TEST_F(GdbServerTest, AFloodIsReadAPieceAtATime) {
    // Far more than one look at the connection takes: the rest waits in the
    // kernel, which makes the client wait, instead of in our memory.
    const std::string flood(4 * emu::gdb::GdbSocket::kReceiveLimit, 'x');
    int sndbuf = static_cast<int>(flood.size());
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    std::size_t sent = 0, received = 0;
    for (int tries = 0; received < flood.size() && tries < 1000; ++tries) {
        if (sent < flood.size()) {
            const ssize_t n = send(client, flood.data() + sent, flood.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        server.serve(1);
        EXPECT_LE(server.lastReceived(), emu::gdb::GdbSocket::kReceiveLimit);
        received += server.lastReceived();
    }
    EXPECT_EQ(received, flood.size());
    EXPECT_TRUE(server.connected());
    EXPECT_EQ(ask("?"), answer("T05thread:1;")) << "the stub still answers";
}

TEST_F(GdbServerTest, AClientThatNeverReadsIsDroppedAfterTheTimeout) {
    std::vector<std::string> notices;
    server.setNoticeSink([&](const std::string& n) { notices.push_back(n); });
    server.setSendTimeout(100);
    int small = 4096;
    setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Replies of 16 KiB each, asked for and never read.
    std::string asks;
    for (int i = 0; i < 2000; ++i) asks += framePacket("mc000000,2000");
    std::size_t sent = 0;
    for (int tries = 0; server.connected() && tries < 2000; ++tries) {
        if (sent < asks.size()) {
            const ssize_t n = send(client, asks.data() + sent, asks.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        server.serve(1);
    }
    EXPECT_FALSE(server.connected());
    EXPECT_FALSE(server.stopped()) << "the album runs on, as after a detach";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("has not read its replies for 0.1 s"), std::string::npos) << notices[0];
}

// A client gone while the board runs (reset, not closed politely) is found
// when the stop is told to it: the album runs on, as after a detach.
TEST_F(GdbServerTest, AClientGoneBeforeItsStopIsDetachedFrom) {
    char z[40];
    std::snprintf(z, sizeof z, "Z0,%x,4", fw.address("sys_init"));
    EXPECT_EQ(ask(z), answer("OK"));
    EXPECT_EQ(ask("c"), "+");
    const linger reset{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(client);
    client = -1;
    usleep(20000);  // the reset arrives
    EXPECT_TRUE(server.runUntil(fw.now() + emu::seconds(1)));
    EXPECT_FALSE(server.connected());
    EXPECT_FALSE(server.stopped()) << "not held for a client that is gone";
}

TEST_F(GdbServerTest, AWatchedRegionDoesNotMakeTheStubDeaf) {
    // The largest region the stub watches (the boot ROM, which nothing
    // writes): runUntil gives the connection its turn after a slice of wall
    // time, whatever the instructions cost, long before the virtual target.
    char z[40];
    std::snprintf(z, sizeof z, "Z2,0,%x", static_cast<unsigned>(emu::gdb::Watchpoints::kMaxBytes));
    EXPECT_EQ(ask(z), answer("OK"));
    EXPECT_EQ(ask("c"), "+");
    const emu::VirtualTime far = fw.now() + emu::seconds(100);
    ASSERT_TRUE(server.runUntil(far));
    EXPECT_FALSE(server.stopped());
    EXPECT_LT(fw.now(), far);
    EXPECT_EQ(exchange("\x03"), framePacket("T02thread:1;"));
    exchange(framePacket("k"));
    EXPECT_TRUE(server.killed());
}

// A script and a debugger at once: the script gives the inputs and checks
// the board, the debugger may stop it (here at a breakpoint), and the
// script's time stands still while it does.
TEST(GdbServerWithScript, TheScriptWaitsWhileTheDebuggerHoldsTheBoard) {
    emu::Session session(emu::digitCounterSession());
    emu::gdb::GdbServer server(session.firmware(), "127.0.0.1", 0, true);
    emu::ScenarioRunner runner(session, emu::parseScenario("at 0.35 quit", "s.txt"));
    emu::FirmwareFaults faults(session);
    std::vector<std::string> reports;
    emu::RunStep step(session, faults, {&runner, &server, true}, [&](const std::string& m) { reports.push_back(m); });
    const int client = connectTo(server.port());
    auto tell = [&](const std::string& payload) {
        const std::string bytes = "+" + framePacket(payload);
        send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        for (int i = 0; i < 10; ++i) server.serve(5);
    };
    auto advance = [&] { return step.advance(session.now() + emu::milliseconds(10)); };
    server.serve(100);
    ASSERT_TRUE(server.connected());
    char z[40];
    std::snprintf(z, sizeof z, "Z0,%x,4", session.firmware().address("wait_step"));
    tell(z);
    tell("c");
    emu::RunStep::Outcome r = emu::RunStep::Outcome::Ran;
    for (int i = 0; i < 100 && r == emu::RunStep::Outcome::Ran; ++i) r = advance();
    ASSERT_EQ(r, emu::RunStep::Outcome::Held) << "stopped at the breakpoint";
    const emu::VirtualTime held = session.now();
    EXPECT_LT(held, emu::milliseconds(300));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(advance(), emu::RunStep::Outcome::Held);
    EXPECT_EQ(session.now(), held);
    EXPECT_TRUE(step.scriptRunning());
    z[0] = 'z';
    tell(z);
    tell("c");
    for (int i = 0; i < 100 && (r == emu::RunStep::Outcome::Ran || r == emu::RunStep::Outcome::Held); ++i)
        r = advance();
    EXPECT_EQ(r, emu::RunStep::Outcome::Ended);
    EXPECT_GE(session.now(), emu::milliseconds(350));
    EXPECT_LT(session.now(), emu::milliseconds(351));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(step.status(), 0);
    close(client);
}

}  // namespace
