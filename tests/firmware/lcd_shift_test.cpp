// The screen shift against a model of the move, region by region, with the
// number of ZDMA0 transfers it takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "album_layout.h"
#include "harness/firmware.h"
#include "started_firmware.h"

namespace emu {
namespace {

using album::Image;
using album::kCols;
using album::kScreenBytes;
using enum album::Sense;

// Rows count pixels but columns count bytes of two pixels, so a full row runs from column 0 to
// 159. Both ends of a region belong to it.
struct ShiftCase {
    const char* what;
    std::uint32_t sense;
    int initRow, initCol, endRow, endCol;
    int transfers;  // calls of zDMA_transfer
};

// GoogleTest finds this by its name and argument types and prints the case's label instead of its
// raw bytes.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.what; }

// The screen after the shift: inside the region every byte takes its
// neighbour's value from the side the region moves away from, except the
// trailing line, which keeps its own.
Image shifted(const Image& before, const ShiftCase& c) {
    // Values are read from the old picture and written to the copy, so a byte moves by one line
    // and never further, whatever the loop order.
    Image after = before;
    auto index = [](int b, int y) { return y * kCols + b; };
    // This relies on DOWN being the highest direction value; the senses 4 and 200 must leave the
    // screen as it was.
    if (c.sense > DOWN) return after;
    for (int y = c.initRow; y <= c.endRow; ++y)
        for (int b = c.initCol; b <= c.endCol; ++b) {
            if (c.sense == LEFT && b < c.endCol) after[index(b, y)] = before[index(b + 1, y)];
            if (c.sense == RIGHT && b > c.initCol) after[index(b, y)] = before[index(b - 1, y)];
            if (c.sense == UP && y < c.endRow) after[index(b, y)] = before[index(b, y + 1)];
            if (c.sense == DOWN && y > c.initRow) after[index(b, y)] = before[index(b, y - 1)];
        }
    return after;
}

// Left and right take one transfer per row, so rows 7 to 9 need 3. Up and down take a single one
// at full width, otherwise one per row that moves: rows 5 to 100 need 95, and a lone row none.
// Regions one column wide, or one full row, still cost their transfers though no byte changes.
const ShiftCase kShifts[] = {
    {"LeftWholeScreen", LEFT, 0, 0, 239, 159, 240},
    {"RightWholeScreen", RIGHT, 0, 0, 239, 159, 240},
    {"UpWholeScreenInOneTransfer", UP, 0, 0, 239, 159, 1},
    {"DownWholeScreenInOneTransfer", DOWN, 0, 0, 239, 159, 1},
    {"UpFullWidthBand", UP, 100, 0, 180, 159, 1},
    {"DownFullWidthBand", DOWN, 40, 0, 79, 159, 1},
    {"LeftInside", LEFT, 7, 30, 9, 60, 3},
    {"RightInside", RIGHT, 200, 100, 239, 158, 40},
    {"UpInsideRowByRow", UP, 5, 3, 100, 150, 95},
    {"DownInsideRowByRow", DOWN, 10, 20, 30, 39, 20},
    {"DownBandOfTheLeftEdge", DOWN, 0, 0, 239, 19, 239},
    {"UpBandOfTheRightEdge", UP, 0, 140, 239, 159, 239},
    {"LeftOneColumnWide", LEFT, 0, 0, 239, 0, 240},
    {"RightOneColumnWide", RIGHT, 0, 0, 239, 0, 240},
    {"RightOneColumnWideAtTheRightEdge", RIGHT, 0, 159, 239, 159, 240},
    {"UpOneRowFullWidth", UP, 239, 0, 239, 159, 1},
    {"DownOneRowFullWidth", DOWN, 0, 0, 0, 159, 1},
    {"UpOneRowInside", UP, 50, 10, 50, 20, 0},
    {"DownOneRowInside", DOWN, 50, 10, 50, 20, 0},
    {"NoDirectionFour", 4, 0, 0, 239, 159, 0},
    {"NoDirectionAbove", 200, 10, 10, 20, 20, 0},
};

// The cases share one firmware, which is sound because each case rewrites the whole screen buffer
// before it shifts.
class LcdShift : public ::testing::TestWithParam<ShiftCase> {
protected:
    static void SetUpTestSuite() { fw_ = startedFirmware(); }
    // The firmware is destroyed when the suite ends, not left to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { fw_.reset(); }
    static std::unique_ptr<Firmware> fw_;
};

std::unique_ptr<Firmware> LcdShift::fw_;

TEST_P(LcdShift, MovesTheRegionByOneLine) {
    const ShiftCase& c = GetParam();
    Firmware& fw = *fw_;
    // The seed comes from the case, so a failure repeats with the same picture.
    std::mt19937 gen(static_cast<std::uint32_t>(c.initRow * 1000 + c.endCol));
    Image before(kScreenBytes);
    for (auto& b : before) b = static_cast<std::uint8_t>(gen());
    const std::uint32_t lcd = fw.address("lcd_buffer");
    fw.writeBytes(lcd, before);

    int transfers = 0;
    int hook = fw.observe("zDMA_transfer", [&](const CallSite&) { ++transfers; });
    CallResult r = fw.call("lcd_shift", {c.sense, c.initRow, c.initCol, c.endRow, c.endCol});
    // The counter is a local of this test, so the hook must not stay in the shared firmware.
    fw.remove(hook);

    ASSERT_TRUE(r.returned);
    EXPECT_EQ(transfers, c.transfers);
    const Image after = fw.readBytes(lcd, kScreenBytes);
    const Image expected = shifted(before, c);
    // Every wrong byte is counted, but only the first five are reported, so that a failed shift
    // does not print thousands of lines.
    int wrong = 0;
    for (std::uint32_t k = 0; k < kScreenBytes; ++k)
        if (after[k] != expected[k] && wrong++ < 5)
            ADD_FAILURE() << "byte column " << k % kCols << ", row " << k / kCols;
    EXPECT_EQ(wrong, 0);
}

// The label becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Regions, LcdShift, ::testing::ValuesIn(kShifts),
                         [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace emu
