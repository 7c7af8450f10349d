// The album model: its layout and placement, the BMP conversions and the
// default settings.
#include <gtest/gtest.h>

#include <memory>

#include "album_layout.h"
#include "formats/album_files.h"
#include "harness/album/auto_calibrator.h"
#include "harness/firmware.h"

namespace emu {
namespace {

using namespace album;

class Album : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fw_ = std::make_unique<Firmware>(); }
    static void TearDownTestSuite() { fw_.reset(); }

    Firmware& fw = *fw_;
    const std::uint32_t albumAt = fw.address("album");

    void call(const char* f, const std::vector<Arg>& args) { ASSERT_TRUE(fw.call(f, args).returned) << f; }

private:
    static std::unique_ptr<Firmware> fw_;
};
std::unique_ptr<Firmware> Album::fw_;

// The dump of a file's pixels into a 160-byte-pitch buffer, computed on the
// host: complemented, the file's first row at the bottom of the rectangle.
std::vector<std::uint8_t> dumped(std::vector<std::uint8_t> buffer, const std::vector<std::uint8_t>& pixels,
                                 std::uint32_t pitch, int x, int y, int xsize, int ysize) {
    for (int row = 0; row < ysize; ++row)
        for (int k = 0; k < xsize / 2; ++k)
            buffer[(y + ysize - 1 - row) * pitch + x / 2 + k] = static_cast<std::uint8_t>(~pixels[row * xsize / 2 + k]);
    return buffer;
}

TEST_F(Album, LayoutAndPlacementLeaveTheUsedEntriesOffTheLoadedFiles) {
    EXPECT_EQ(fw.elf().symbol("album").size, kAlbumSize);
    const std::uint32_t usedEnd = pack(albumAt, kPhotos);
    EXPECT_EQ(fw.address("__loader_protected_end"), usedEnd);
    EXPECT_LE(usedEnd, tools::AlbumFiles::photo(0).address);
    // The album at its place in the map; every other static datum below it.
    EXPECT_EQ(albumAt, static_cast<std::uint32_t>(MAP_ALBUM_START));
    EXPECT_LE(fw.address("__image_end"), albumAt);
    // The loader placed the files after zeroing the album.
    const auto& photo0 = tools::AlbumFiles::photo(0);
    EXPECT_EQ(fw.read8(photo0.address), 'B');
    EXPECT_EQ(fw.read32(photo0.address + 10), 118u);
}

TEST_F(Album, DumpHonoursTheOffsetComplementsAndTurnsRowsOver) {
    struct Case {
        const char* name;
        std::uint32_t offset;
        int x, y, xsize, ysize;
        int placedX;  // byte column x / 2 in pixels
    };
    const Case cases[] = {
        {"usual header", 118, 0, 0, 8, 4, 0},
        {"other offset", 1000, 40, 100, 6, 3, 40},
        {"odd x acts as the even column below", 118, 7, 5, 4, 2, 6},
        {"bottom right corner", 60, 316, 238, 4, 2, 316},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> pixels(c.xsize / 2 * c.ysize);
        for (std::size_t k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<std::uint8_t>(0x1e + 17 * k);
        const std::uint32_t file = kScratch, buffer = kScratch + 0x10000;
        fw.writeBytes(file, bmpFile(c.offset, pixels));
        std::vector<std::uint8_t> before(kScreenBytes, 0x33);
        fw.writeBytes(buffer, before);
        call("lcd_dumpBmp", {file, buffer, c.x, c.y, c.xsize, c.ysize});
        EXPECT_EQ(fw.readBytes(buffer, kScreenBytes), dumped(before, pixels, kCols, c.placedX, c.y, c.xsize, c.ysize));
    }
    // File byte 0x1e (left pixel 1, right 14) becomes 0xe1; its row, the
    // file's first, is the bottom one.
    EXPECT_EQ(fw.read8(kScratch + 0x10000 + 239 * kCols + 158), 0xe1);
}

TEST_F(Album, PhotoAndMiniatureFilesConvertIntoTheirBuffers) {
    const std::uint32_t photoFile = tools::AlbumFiles::photo(3).address,
                        minFile = tools::AlbumFiles::miniature(3).address;
    const std::uint32_t photoBuffer = kScratch, minBuffer = kScratch + 0x10000;
    fw.write8(minBuffer + kMinBytes, 0x33);
    call("lcd_bmp2photo", {photoFile, photoBuffer});
    call("lcd_bmp2min", {minFile, minBuffer});

    const std::vector<std::uint8_t> photoPixels = fw.readBytes(photoFile + 118, kScreenBytes);
    const std::vector<std::uint8_t> minPixels = fw.readBytes(minFile + 118, kMinBytes);
    EXPECT_EQ(fw.readBytes(photoBuffer, kScreenBytes),
              dumped(std::vector<std::uint8_t>(kScreenBytes), photoPixels, kCols, 0, 0, 320, 240));
    EXPECT_EQ(fw.readBytes(minBuffer, kMinBytes),
              dumped(std::vector<std::uint8_t>(kMinBytes), minPixels, kMinCols, 0, 0, 144, 108));
    // The miniature's own pitch: nothing written past its 7776 bytes.
    EXPECT_EQ(fw.read8(minBuffer + kMinBytes), 0x33);
}

TEST_F(Album, PutBmpDrawsOnTheScreen) {
    const std::vector<std::uint8_t> pixels = {0x00, 0xff, 0x12, 0x34};
    fw.writeBytes(kScratch, bmpFile(118, pixels));
    call("lcd_putBmp", {kScratch, 10, 20, 4, 2});
    const std::uint32_t screen = fw.address("lcd_buffer");
    EXPECT_EQ(fw.readBytes(screen + 21 * kCols + 5, 2), (std::vector<std::uint8_t>{0xff, 0x00}));
    EXPECT_EQ(fw.readBytes(screen + 20 * kCols + 5, 2), (std::vector<std::uint8_t>{0xed, 0xcb}));
}

TEST_F(Album, InitPackSetsTheDefaultsAndTouchesNothingElse) {
    // Images of the entries in use and the whole tail hold a pattern first.
    std::vector<std::uint8_t> images(kScreenBytes + kMinBytes);
    for (std::size_t k = 0; k < images.size(); ++k) images[k] = static_cast<std::uint8_t>(k * 7);
    for (int i = 0; i < kPhotos; ++i) fw.writeBytes(pack(albumAt, i), images);
    const std::uint32_t tail = pack(albumAt, kPhotos);
    const std::vector<std::uint8_t> tailBefore = fw.readBytes(tail, albumAt + kAlbumSize - tail);

    call("initPack", {});

    const std::uint32_t aleatorio = fw.address("efectoAleatorio");
    for (int i = 0; i < kPhotos; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t p = pack(albumAt, i);
        EXPECT_EQ(fw.read32(p + kEffectField), aleatorio);
        EXPECT_EQ(fw.read8(p + kEffectNumField), 0);
        EXPECT_EQ(fw.read8(p + kSecsField), 3);
        EXPECT_EQ(fw.read8(p + kSenseField), i % 4);
        EXPECT_EQ(fw.readBytes(p, kScreenBytes + kMinBytes), images);
    }
    EXPECT_EQ(fw.readBytes(tail, albumAt + kAlbumSize - tail), tailBefore);
    EXPECT_EQ(fw.read32(fw.address("effectArray")), aleatorio);
}

// Start-up converts every one of the fourteen photos and miniatures into
// its album entry before the main menu, and counts them all.
TEST(AlbumStartUp, ConvertsEveryPhotoAndMiniature) {
    Firmware fw;
    AutoCalibrator finger(fw.board());
    ASSERT_EQ(fw.runUntil("menuPrincipal", seconds(15)).reason, RunResult::Reason::Breakpoint);
    const std::uint32_t albumAt = fw.address("album");
    EXPECT_EQ(fw.read16(albumAt), static_cast<std::uint32_t>(kPhotos)) << "album.numPacks";
    EXPECT_EQ(fw.read16(albumAt + kIndexOffset), 0u);
    for (int i = 0; i < kPhotos; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t photoFile = tools::AlbumFiles::photo(i).address;
        const std::uint32_t minFile = tools::AlbumFiles::miniature(i).address;
        const std::vector<std::uint8_t> photo =
            dumped(std::vector<std::uint8_t>(kScreenBytes), fw.readBytes(photoFile + 118, kScreenBytes), kCols, 0, 0,
                   320, 240);
        const std::vector<std::uint8_t> min = dumped(std::vector<std::uint8_t>(kMinBytes),
                                                     fw.readBytes(minFile + 118, kMinBytes), kMinCols, 0, 0, 144, 108);
        EXPECT_TRUE(fw.readBytes(pack(albumAt, i), kScreenBytes) == photo);
        EXPECT_TRUE(fw.readBytes(pack(albumAt, i) + kMinField, kMinBytes) == min);
    }
}

}  // namespace
}  // namespace emu
