// The slideshow's spine: the random generator, the self-check after a
// transition and the random effect.
#include <gtest/gtest.h>

#include <memory>

#include "album_layout.h"
#include "harness/firmware.h"

namespace emu {
namespace {

using namespace album;
using Image = std::vector<std::uint8_t>;

// Photo i of the tests' album: every byte a function of i and its offset.
Image testPhoto(int i) {
    Image p(kScreenBytes);
    for (std::uint32_t k = 0; k < kScreenBytes; ++k) p[k] = static_cast<std::uint8_t>(k * (2 * i + 1) + i);
    return p;
}

// A seed whose first `draws.size()` rand() values are the given ones mod m.
std::uint32_t seedFor(const std::vector<int>& draws, int m) {
    for (std::uint32_t seed = 0;; ++seed) {
        Lcg g{seed};
        bool ok = true;
        for (int d : draws) ok = ok && g.rand() % m == d;
        if (ok) return seed;
    }
}

class Slideshow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fw_ = std::make_unique<Firmware>();
        Firmware& fw = *fw_;
        const std::uint32_t albumAt = fw.address("album");
        for (int i = 0; i < kPhotos; ++i) fw.writeBytes(pack(albumAt, i), testPhoto(i));
        fw.write8(albumAt, kPhotos);
        ASSERT_TRUE(fw.call("initPack").returned);
    }
    static void TearDownTestSuite() { fw_.reset(); }

    void setNext(std::uint32_t v) { fw.write32(fw.address("next"), v); }

    Firmware& fw = *fw_;
    const std::uint32_t albumAt = fw.address("album");
    const std::uint32_t lcd = fw.address("lcd_buffer");

private:
    static std::unique_ptr<Firmware> fw_;
};
std::unique_ptr<Firmware> Slideshow::fw_;

TEST_F(Slideshow, RandFollowsTheGeneratorFromAnySeed) {
    struct Case {
        std::uint32_t seed;
        int first;
        std::uint32_t next;
    };
    for (const Case& c : {Case{0, 0, 12345}, Case{1, 16838, 1103527590}}) {
        ASSERT_TRUE(fw.call("srand", {c.seed}).returned);
        EXPECT_EQ(fw.call("rand").value, static_cast<std::uint32_t>(c.first)) << c.seed;
        EXPECT_EQ(fw.read32(fw.address("next")), c.next);
    }
    Lcg host{0xdeadbeef};
    setNext(0xdeadbeef);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(fw.call("rand").value, static_cast<std::uint32_t>(host.rand()));
}

TEST_F(Slideshow, RandomEffectDrawsOncePerDrawAndRedrawsOnZero) {
    struct Case {
        const char* name;
        std::vector<int> draws;  // rand() mod 14
    };
    const std::uint32_t photo = pack(albumAt, 7);
    const std::uint32_t table = fw.address("effectArray");
    for (const Case& c : {Case{"cut at once", {1}}, Case{"a zero draws again", {0, 0, 1}}}) {
        SCOPED_TRACE(c.name);
        fw.writeBytes(lcd, Image(kScreenBytes, 0x5a));
        setNext(seedFor(c.draws, kPhotos));
        int rands = 0;
        int h = fw.observe("rand", [&](const CallSite&) { ++rands; });
        ASSERT_TRUE(fw.call("efectoAleatorio", {photo, 2}).returned);
        fw.remove(h);
        EXPECT_EQ(rands, static_cast<int>(c.draws.size()));
        EXPECT_EQ(fw.readBytes(lcd, kScreenBytes), testPhoto(7));
    }
    // Draw k runs effect k of the catalogue with the photo and the direction.
    for (int k : {2, 8, 13}) {
        const std::string effect = fw.elf().describe(fw.read32(table + 4 * k));
        std::vector<CallSite> calls;
        int h = fw.standIn(effect, [&](const CallSite& c) {
            calls.push_back(c);
            return 0u;
        });
        setNext(seedFor({k}, kPhotos));
        ASSERT_TRUE(fw.call("efectoAleatorio", {photo, 3}).returned);
        fw.remove(h);
        ASSERT_EQ(calls.size(), 1u) << k;
        EXPECT_EQ(calls[0].arg[0], photo);
        EXPECT_EQ(calls[0].arg[1], 3u);
    }
}

TEST_F(Slideshow, TestStopsOnOneWrongByte) {
    const Image p = testPhoto(4);
    fw.writeBytes(lcd, p);
    EXPECT_TRUE(fw.call("test", {pack(albumAt, 4)}).returned);
    EXPECT_EQ(fw.board().segs().character(), ' ');

    // One byte off, the last one the check reaches.
    fw.write8(lcd + 239 * kCols + 159, static_cast<std::uint8_t>(~p[239 * kCols + 159]));
    CallResult r = fw.call("test", {pack(albumAt, 4)}, milliseconds(200));
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(fw.board().segs().character(), 'E');
}

}  // namespace
}  // namespace emu
