// The UART0 console: text and numbers out at the line's speed, lines and
// numbers in, and the bounds of the line reads.
#include <gtest/gtest.h>

#include <tuple>

#include "started_firmware.h"

namespace emu {
namespace {

// One character frame at 115,200 bit/s nominal: 10 bits of 35 x 16 cycles
// at 64 MHz.
constexpr VirtualTime kFrame = microseconds(87) + 500 * kPicosPerNano;

// One firmware serves the whole suite, so its state passes from test to test: the console text
// keeps growing, and input a test leaves unread would be met by the next.
class Console : public ::testing::Test {
protected:
    // release() hands ownership to the raw static pointer, which TearDownTestSuite deletes. Output
    // inherits both functions and so gets a firmware of its own.
    static void SetUpTestSuite() { fw = startedFirmware().release(); }
    static void TearDownTestSuite() { delete fw; }

    // What a call sends, once the line has carried it.
    static std::string output(const char* function, std::vector<Arg> args) {
        // The console keeps earlier calls' text too, so the length before the call marks where
        // this call's output begins.
        std::size_t before = fw->console().size();
        EXPECT_TRUE(fw->call(function, args).returned) << function;
        // A call can return with characters still queued. Seventeen frames take about 1.49 ms, so
        // 3 ms lets them all out.
        fw->idle(milliseconds(3));
        return fw->console().substr(before);
    }
    // Types `line` and calls `function` to read it.
    static CallResult read(const char* function, const std::string& line, std::vector<Arg> args = {}) {
        fw->type(line);
        CallResult r = fw->call(function, args, seconds(1));
        EXPECT_TRUE(r.returned) << function;
        return r;
    }

    static Firmware* fw;
};
Firmware* Console::fw = nullptr;

struct OutputCase {
    const char* function;
    Arg arg;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case with it, instead of
// dumping the struct's bytes.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.function << " -> \"" << c.text << '"'; }

class Output : public Console, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(Output, SendsTheTextUnchanged) { EXPECT_EQ(output(GetParam().function, {GetParam().arg}), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, Output,
                         ::testing::Values(OutputCase{"uart0_puts", Arg::text(""), ""},
                                           OutputCase{"uart0_puts", Arg::text("dos\nlineas"), "dos\nlineas"},
                                           OutputCase{"uart0_putchar", '\n', "\n"},
                                           OutputCase{"uart0_putint", -7, "-7"}, OutputCase{"uart0_putint", 0, "0"},
                                           OutputCase{"uart0_puthex", 0x1f, "1f"},
                                           OutputCase{"uart0_puthex", 0xffffffffu, "ffffffff"}));

TEST_F(Console, ALongTextWaitsForTheFifoAtTheLineSpeed) {
    // Fifty characters are well beyond the 17 that leave the call at once, so the call has to
    // wait.
    const std::string text(50, 'x');
    std::size_t before = fw->console().size();
    CallResult r = fw->call("uart0_puts", {Arg::text(text)});
    ASSERT_TRUE(r.returned);
    // The transmitter and the FIFO take 17 at once; the other 33 wait for
    // the line, one frame each.
    EXPECT_GE(r.duration + kFrame, 33 * kFrame);
    // Together the bounds allow from 32 frames (2.8 ms) to 33 frames and 20 microseconds (about
    // 2.91 ms).
    EXPECT_LE(r.duration, 33 * kFrame + microseconds(20));
    // The last 17 characters are still on their way when the call returns.
    fw->idle(17 * kFrame);
    EXPECT_EQ(fw->console().substr(before), text);
}

TEST_F(Console, LinesEndAtTheLineFeedWhichIsNotStored) {
    // Only the line feed ends a line: a carriage return, a backspace or a tab is stored like any
    // other character.
    const std::pair<const char*, const char*> cases[] = {
        {"\n", ""}, {"hola\n", "hola"}, {"hola\r\n", "hola\r"}, {"a\bb\tc\n", "a\bb\tc"}};
    for (auto [line, text] : cases) {
        // The 0xaa filling holds no zero byte, so the string below ends properly only if
        // uart0_gets wrote the terminator itself.
        CallResult r = read("uart0_gets", line, {Arg::bytes(std::vector<std::uint8_t>(16, 0xaa)), 16});
        std::string got(reinterpret_cast<const char*>(r.buffers[0].data()));
        EXPECT_EQ(got, text);
    }
}

TEST_F(Console, ALongLineIsCutToTheBufferAndTheRestDropped) {
    // The array has 12 bytes but the call is told 8: seven characters and the terminator fill
    // bytes 0 to 7, and bytes 8 to 11 must keep 0xaa.
    CallResult r = read("uart0_gets", "0123456789abcdefghijklmnopqrstuvwxyz\nsiguiente\n",
                        {Arg::bytes(std::vector<std::uint8_t>(12, 0xaa)), 8});
    const auto& buf = r.buffers[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf.data())), "0123456");
    for (std::size_t i = 8; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xaa) << "byte " << i << " past the buffer";
    // Nothing more is typed here. Had the first read left its tail queued, this one would return
    // "789abc..." instead.
    r = fw->call("uart0_gets", {Arg::bytes(std::vector<std::uint8_t>(16, 0)), 16}, seconds(1));
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.buffers[0].data())), "siguiente");
}

TEST_F(Console, NumbersAreReadOneLineEach) {
    EXPECT_EQ(static_cast<std::int32_t>(read("uart0_getint", "-42\n").value), -42);
    EXPECT_EQ(read("uart0_gethex", "ff\n").value, 255u);
    EXPECT_EQ(read("uart0_gethex", "DeadBeef\n").value, 0xdeadbeefu);
}

TEST_F(Console, NumberLinesLongerThanTheirBufferKeepTheirFirstDigits) {
    // The sizes leave room for ten decimal or eight hexadecimal digits and the terminator, hence
    // 1234567890 and 0x12345678.
    const std::tuple<const char*, std::uint32_t, const char*, std::uint32_t> cases[] = {
        {"uart0_getint", 11, "123456789012345\n", 1234567890u}, {"uart0_gethex", 9, "123456789abcdef\n", 0x12345678u}};
    for (auto [function, size, line, expected] : cases) {
        std::uint32_t past = fw->address(std::string(function) + "::buf") + size;
        // These bytes lie outside the buffer and may hold anything, so they are compared with
        // their own earlier values and not with a pattern.
        std::vector<std::uint8_t> before = fw->readBytes(past, 16);
        EXPECT_EQ(read(function, line).value, expected) << function;
        EXPECT_EQ(fw->readBytes(past, 16), before) << "nothing written past the buffer of " << function;
    }
    EXPECT_EQ(static_cast<std::int32_t>(read("uart0_getint", "-5\n").value), -5) << "the rest was dropped";
}

TEST_F(Console, AFullReceiveFifoCountsAsHoldingCharacters) {
    fw->type("0123456789abcdef");
    // Sixteen frames fill the FIFO; the seventeenth is margin.
    fw->idle(17 * kFrame);
    ASSERT_EQ(fw->board().bus().read(Uart::kBase0 + Uart::UFSTAT, 4), 0x100u) << "UFSTAT0: full, count field 0";
    CallResult r = fw->call("uart0_getchar", {}, milliseconds(10));
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.value & 0xff, static_cast<std::uint32_t>('0'));
    // Far less than one frame of 87.5 microseconds: the character was taken from the FIFO, not
    // awaited on the line.
    EXPECT_LT(r.duration, microseconds(5));
    // Reads the 15 characters left, which a later test on the shared firmware would otherwise
    // receive.
    for (int i = 1; i < 16; ++i) fw->call("uart0_getchar");
}

}  // namespace
}  // namespace emu
