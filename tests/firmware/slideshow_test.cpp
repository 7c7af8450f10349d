// The slideshow's spine: the random generator, one photo of the slideshow
// with its self-check, the random effect, and the whole start-up running
// the slideshow end to end.
#include <gtest/gtest.h>

#include <memory>

#include "album_layout.h"
#include "board/bootrom/layout.h"
#include "harness/album/auto_calibrator.h"
#include "harness/album/main_menu.h"
#include "harness/firmware.h"
#include "screen.h"

namespace emu {
namespace {

using namespace album;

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
        ASSERT_TRUE(fw.call("sys_init").returned);
        ASSERT_TRUE(fw.call("timers_init").returned);
    }
    static void TearDownTestSuite() { fw_.reset(); }

    void setAll(std::uint32_t field, std::uint8_t v) {
        for (int i = 0; i < kPhotos; ++i) fw.write8(pack(albumAt, i) + field, v);
    }
    void setIndex(std::uint16_t i) { fw.writeBytes(albumAt + kIndexOffset, {std::uint8_t(i), std::uint8_t(i >> 8)}); }
    std::uint16_t index() { return fw.read16(albumAt + kIndexOffset); }
    void setNext(std::uint32_t v) { fw.write32(fw.address("next"), v); }
    // Every entry shown by the immediate cut, held `secs`.
    void nullEffects(std::uint8_t secs) {
        for (int i = 0; i < kPhotos; ++i) {
            fw.write32(pack(albumAt, i) + kEffectField, fw.address("efectoNulo"));
            fw.write8(pack(albumAt, i) + kEffectNumField, 1);
        }
        setAll(kSecsField, secs);
    }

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

TEST_F(Slideshow, SequentialOrderWrapsAndSecsZeroMovesOnAtOnce) {
    nullEffects(0);
    fw.write8(fw.address("aleatorio"), 0);
    setIndex(12);
    for (int expected : {13, 0, 1}) {
        const int shown = index();
        CallResult r = fw.call("photoSlider");
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(fw.readBytes(lcd, kScreenBytes), testPhoto(shown));
        EXPECT_EQ(index(), expected);
        EXPECT_LT(r.duration, milliseconds(50));  // the copy and the check only
    }
}

TEST_F(Slideshow, RandomOrderStepsByRandAndAStepOfZeroRepeats) {
    nullEffects(0);
    fw.write8(fw.address("aleatorio"), 1);
    setIndex(5);
    setNext(seedFor({0, 9}, kPhotos));
    ASSERT_TRUE(fw.call("photoSlider").returned);
    EXPECT_EQ(index(), 5);  // step 0: the same photo again
    ASSERT_TRUE(fw.call("photoSlider").returned);
    EXPECT_EQ(index(), (5 + 9) % kPhotos);
    fw.write8(fw.address("aleatorio"), 0);
}

TEST_F(Slideshow, PhotoIsHeldForItsSeconds) {
    nullEffects(2);
    setIndex(3);
    std::vector<std::uint32_t> waits;
    int h = fw.observe("sw_delay_s", [&](const CallSite& c) { waits.push_back(c.arg[0]); });
    CallResult r = fw.call("photoSlider");
    fw.remove(h);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(waits, std::vector<std::uint32_t>{2});
    EXPECT_GE(r.duration, seconds(2));
    EXPECT_LT(r.duration, seconds(2) + milliseconds(50));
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

TEST_F(Slideshow, TestStopsOnOneWrongByteWhileHandlersStillRun) {
    const Image p = testPhoto(4);
    fw.writeBytes(lcd, p);
    EXPECT_TRUE(fw.call("test", {pack(albumAt, 4)}).returned);
    EXPECT_EQ(fw.board().segs().character(), ' ');

    // One byte off, the last one the check reaches.
    fw.write8(lcd + 239 * kCols + 159, static_cast<std::uint8_t>(~p[239 * kCols + 159]));
    ASSERT_TRUE(fw.call("isr_install", {VECTOR_SLOT_SOURCE(23), 1u << 23, fw.address("isr_ts")}).returned);
    fw.write8(fw.address("flagTs"), 0);
    // A touch once the E is shown; IRQs enabled as sys_init leaves them.
    int h = fw.observe("segs_putchar", [&](const CallSite&) { fw.board().intc().setPending(23); });
    BoardCpu& cpu = fw.board().cpu();
    const std::uint32_t cpsr = cpu.cpsr();
    cpu.setCpsr(cpsr & ~kCpsrI);
    // The check of a whole screen takes about 21 ms.
    CallResult r = fw.call("test", {pack(albumAt, 4)}, milliseconds(40));
    cpu.setCpsr(cpsr);
    fw.remove(h);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(fw.board().segs().character(), 'E');
    EXPECT_EQ(fw.read8(fw.address("flagTs")), 1);
}

// The product from its entry, checked at each step of its start-up as one
// would see it: the calibration (a host finger touches the boxes it shows)
// and the flags it raised forgotten; the loading text in its place while the
// album is converted; the stopwatch's ticks as the generator's seed; the
// album's size and index; a white screen before the first effect. Then each
// photo comes with its (random) effect and the direction of its defaults,
// passes the self-check on its own photo and is held 3 s.
TEST(StartUp, CalibratesLoadsSeedsAndRunsTheSlideshowWithItsChecks) {
    Firmware fw;
    AutoCalibrator finger(fw.board());
    const std::uint32_t albumAt = fw.address("album"), lcd = fw.address("lcd_buffer");
    auto screenNow = [&] { return screen::Screen::decode(fw.readBytes(lcd, kScreenBytes)); };

    ASSERT_EQ(fw.runUntil("loadAlbum", seconds(10)).reason, RunResult::Reason::Breakpoint);
    EXPECT_EQ(finger.touches(), 3);
    for (const char* flag : {"flagPb", "flagKeyPad", "flagTs", "flagExit", "aleatorio"})
        EXPECT_EQ(fw.read8(fw.address(flag)), 0) << flag;
    screen::Screen loading;
    const std::vector<std::uint8_t> font = fw.symbolBytes("font");
    const std::string text = "Cargando imagenes...";
    for (std::size_t i = 0; i < text.size(); ++i)
        loading.glyph(80 + 8 * static_cast<int>(i), 112, &font[static_cast<unsigned char>(text[i]) * 16u],
                      screen::kBlack);
    EXPECT_TRUE(screen::same(screenNow(), loading)) << "the loading text";

    // The ticks the conversion took, whatever they are, become the seed.
    const int stopwatch = fw.standIn("timer3_stop", [](const CallSite&) { return 4321u; });
    ASSERT_EQ(fw.runUntil("initPack", seconds(10)).reason, RunResult::Reason::Breakpoint);
    fw.remove(stopwatch);
    EXPECT_EQ(fw.read32(fw.address("next")), 4321u);
    EXPECT_EQ(fw.read8(albumAt), kPhotos);
    EXPECT_EQ(fw.read16(albumAt + kIndexOffset), 0u);

    // The main menu, left with a push button.
    InputSchedule in(fw.board());
    ASSERT_EQ(leaveMainMenu(fw, in).reason, RunResult::Reason::Breakpoint);
    ASSERT_EQ(fw.runUntil("photoSlider", seconds(3)).reason, RunResult::Reason::Breakpoint);
    EXPECT_TRUE(screen::same(screenNow(), screen::Screen{})) << "the first effect starts from white";
    EXPECT_EQ(fw.read8(fw.address("volumen")), 32);

    struct Shown {
        std::uint32_t index, photo, sense;
        VirtualTime at;
    };
    std::vector<Shown> effects;
    std::vector<std::uint32_t> checks;  // photo argument of each test()
    std::vector<int> held;              // photos on screen when the hold begins
    fw.observe("efectoAleatorio", [&](const CallSite& c) {
        effects.push_back({fw.read16(albumAt + kIndexOffset), c.arg[0], c.arg[1], c.time});
    });
    fw.observe("test", [&](const CallSite& c) { checks.push_back(c.arg[0]); });
    fw.observe("sw_delay_s", [&](const CallSite& c) {
        const std::uint32_t i = fw.read16(albumAt + kIndexOffset);
        if (c.arg[0] == 3 && checks.size() == held.size() + 1 &&
            fw.readBytes(lcd, kScreenBytes) == fw.readBytes(pack(albumAt, static_cast<int>(i)), kScreenBytes))
            held.push_back(static_cast<int>(i));
    });
    // Three photos, each brought by its effect (up to about 2 s) and held 3 s.
    for (const VirtualTime end = fw.now() + seconds(20); held.size() < 3 && fw.now() < end;) fw.run(milliseconds(500));

    ASSERT_GE(effects.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(effects[i].index, i);
        EXPECT_EQ(effects[i].photo, pack(albumAt, static_cast<int>(i)));
        EXPECT_EQ(effects[i].sense, i % 4);
        EXPECT_EQ(checks.at(i), pack(albumAt, static_cast<int>(i))) << "the self-check of photo " << i;
    }
    EXPECT_GE(effects[1].at - effects[0].at, seconds(3));
    EXPECT_EQ(held, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fw.board().segs().character(), ' ');
    // The album holds the converted test photos: photo 1 from its file.
    const std::uint32_t file = MAP_PHOTO_FILE(1);
    const Image pixels = fw.readBytes(file + 118, kScreenBytes);
    EXPECT_EQ(static_cast<std::uint8_t>(~pixels[0]), fw.read8(pack(albumAt, 1) + 239 * kCols));
}

}  // namespace
}  // namespace emu
