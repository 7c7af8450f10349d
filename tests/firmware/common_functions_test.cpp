// Number and string conversions of the firmware, called inside the emulator.
#include <gtest/gtest.h>

#include "harness/firmware.h"

namespace emu {
namespace {

// All tests of the suite share one emulated firmware, so the static buffers of its functions carry
// over from one test to the next.
class Conversions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fw = new Firmware(); }
    static void TearDownTestSuite() { delete fw; }

    // The guest function returns the address of its text, which is read at once because the next
    // call of the same function writes over it.
    static std::string text(const char* function, std::int32_t value) {
        CallResult r = fw->call(function, {static_cast<std::uint32_t>(value)});
        EXPECT_TRUE(r.returned);
        return fw->readString(r.value);
    }
    // Passes s in a guest buffer; after, when given, receives that buffer as the call left it,
    // without its final NUL.
    static std::int32_t parse(const char* function, const std::string& s, std::string* after = nullptr) {
        CallResult r = fw->call(function, {Arg::text(s)});
        EXPECT_TRUE(r.returned);
        if (after) *after = std::string(r.buffers[0].begin(), r.buffers[0].end() - 1);
        return static_cast<std::int32_t>(r.value);
    }

    static Firmware* fw;
};
Firmware* Conversions::fw = nullptr;

TEST_F(Conversions, Int32ToString) {
    // INT32_MIN is the edge case: its magnitude does not fit in a positive int32.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {-5, "-5"}, {7, "7"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}, {1000, "1000"}};
    for (auto [value, expected] : cases) EXPECT_EQ(text("int32ToString", value), expected) << value;
}

TEST_F(Conversions, HexToStringUsesTheWhole32BitPattern) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {255, "ff"}, {-1, "ffffffff"}, {INT32_MIN, "80000000"}, {0x1a2b, "1a2b"}};
    for (auto [value, expected] : cases) EXPECT_EQ(text("hexToString", value), expected) << value;
}

TEST_F(Conversions, ResultsLiveInOneStaticBufferPerFunction) {
    std::uint32_t first = fw->call("int32ToString", {12345}).value;
    // "12345" starts 5 bytes before the NUL and "-9" 2 bytes before it, so both sums give the
    // NUL's address.
    std::uint32_t second = fw->call("int32ToString", {-9}).value;
    // Right-aligned in the same buffer: both end at the same NUL.
    EXPECT_EQ(first + 5, second + 2);
    EXPECT_EQ(fw->readString(second), "-9");
}

TEST_F(Conversions, StringToInt32TakesEveryCharacterAsADigit) {
    // In "12a" the letter counts as 'a' - '0' = 97 - 48 = 49, so the result is 12 * 10 + 49 = 169.
    const std::pair<const char*, std::int32_t> cases[] = {{"-123", -123}, {"", 0},      {"-", 0},
                                                          {"007", 7},     {"12a", 169}, {"2147483647", 2147483647}};
    for (auto [s, expected] : cases) EXPECT_EQ(parse("stringToInt32", s), expected) << s;
}

TEST_F(Conversions, StringToHexConvertsInPlace) {
    std::string after;
    EXPECT_EQ(parse("stringToHex", "ff", &after), 255);
    // Each digit is rewritten as '0' plus its value: 48 + 15 = 63, which is '?'.
    EXPECT_EQ(after, "??");
    EXPECT_EQ(parse("stringToHex", "FF", &after), 255);
    EXPECT_EQ(after, "??");
    EXPECT_EQ(parse("stringToHex", "1a2b"), 0x1a2b);
    // Nine digits overflow 32 bits, and the leading 1 is shifted out.
    EXPECT_EQ(static_cast<std::uint32_t>(parse("stringToHex", "123456789")), 0x23456789u);
}

}  // namespace
}  // namespace emu
