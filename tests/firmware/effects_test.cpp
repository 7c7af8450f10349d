// The twelve animated transition effects, run step by step in the emulated
// board: their end state, their waits, their use of the generator, and the
// frames they show along the way.
//
// The waits are stood in for, so an effect runs without its delays; each
// call of sw_delay_ms is recorded instead. The screen is captured at each
// entry of a marker function: the call that opens (or, for sw_delay_ms,
// closes) every step of the effect, so that frame s is the screen after s
// steps (after s + 1 steps for the wait).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "album_layout.h"
#include "harness/album/effects.h"
#include "harness/firmware.h"
#include "started_firmware.h"

namespace emu {
namespace {

using album::Image;
using album::kCols;
using album::kRows;
using album::kScreenBytes;
using enum album::Sense;

constexpr std::array<std::uint32_t, 4> kSenses = {LEFT, RIGHT, UP, DOWN};

Image randomImage(std::uint32_t seed) {
    std::mt19937 gen(seed);
    Image image(kScreenBytes);
    for (auto& b : image) b = static_cast<std::uint8_t>(gen());
    return image;
}

// Byte (b, y) = f(b, y).
Image imageOf(const std::function<std::uint8_t(int, int)>& f) {
    Image image(kScreenBytes);
    for (int y = 0; y < kRows; ++y)
        for (int b = 0; b < kCols; ++b) image[y * kCols + b] = f(b, y);
    return image;
}

std::uint8_t at(const Image& image, int b, int y) { return image[y * kCols + b]; }

std::uint64_t hashOf(const Image& image) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

// What one run of an effect did.
struct Playback {
    bool returned = false;
    std::vector<std::uint64_t> frames;  // hash of the screen at each marker entry
    std::vector<std::uint32_t> waits;   // sw_delay_ms arguments, in order
    int rands = 0;                      // calls of rand()
    int copies = 0;                     // calls of zDMA_transfer and lcd_putColumn
    Image screen;                       // lcd_buffer at the end
    Image photo;                        // the photo at the end
};

// One board, started as main starts it (sys_init), shared by the cases of a
// suite; every case sets the screen, the photo and the generator it needs.
class EffectBoard {
public:
    EffectBoard()
        : fw_(startedFirmware()),
          lcd_(fw_->address("lcd_buffer")),
          bkUp_(fw_->address("bkUpBuffer")),
          next_(fw_->address("next")) {}

    void setScreen(const Image& image) { fw_->writeBytes(lcd_, image); }
    void setPhoto(const Image& image) { fw_->writeBytes(photo_, image); }
    void seed(std::uint32_t state) { fw_->write32(next_, state); }
    Image screen() { return fw_->readBytes(lcd_, kScreenBytes); }
    Image backUp() { return fw_->readBytes(bkUp_, kScreenBytes); }

    // Runs effect(photo, sense). onFrame sees the screen at each entry of
    // marker; draws, when set, stands in for rand().
    Playback play(const std::string& effect, std::uint32_t sense, const std::string& marker,
                  const std::function<void(const Image&)>& onFrame = {},
                  const std::function<std::uint32_t()>& draws = {}) {
        Playback p;
        auto capture = [&] {
            Image frame = screen();
            p.frames.push_back(hashOf(frame));
            if (onFrame) onFrame(frame);
        };
        std::vector<int> hooks;
        hooks.push_back(fw_->standIn("sw_delay_ms", [&](const CallSite& c) {
            p.waits.push_back(c.arg[0]);
            if (marker == "sw_delay_ms") capture();
            return 0u;
        }));
        if (draws) {
            hooks.push_back(fw_->standIn("rand", [&](const CallSite&) {
                ++p.rands;
                if (marker == "rand") capture();
                return draws();
            }));
        } else {
            hooks.push_back(fw_->observe("rand", [&](const CallSite&) {
                ++p.rands;
                if (marker == "rand") capture();
            }));
        }
        if (marker != "sw_delay_ms" && marker != "rand")
            hooks.push_back(fw_->observe(marker, [&](const CallSite&) { capture(); }));
        hooks.push_back(fw_->observe("zDMA_transfer", [&](const CallSite&) { ++p.copies; }));
        hooks.push_back(fw_->observe("lcd_putColumn", [&](const CallSite&) { ++p.copies; }));

        p.returned = fw_->call(effect, {photo_, sense}, seconds(120)).returned;
        for (int h : hooks) fw_->remove(h);
        p.screen = screen();
        p.photo = fw_->readBytes(photo_, kScreenBytes);
        return p;
    }

private:
    std::unique_ptr<Firmware> fw_;
    const std::uint32_t lcd_, bkUp_, next_;
    const std::uint32_t photo_ = album::kScratch;
};

// ---------------------------------------------------------------------------
// The catalogue's contract, effect by effect.

struct Waits {
    int count;
    std::uint32_t ms;
};

// One row for each animated effect of the catalogue (harness/album/effects.h),
// in its order.
struct EffectCase {
    const char* name;                               // the effect's function
    std::array<Waits, 4> waits;                     // by direction
    std::array<int, 4> randsAtLeast;                // calls of rand() by direction; 0: none at all
    const char* marker;                             // the call whose entries delimit the steps
    std::vector<std::vector<std::uint32_t>> alike;  // directions that give the same frames
};

void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

// Per direction, LEFT, RIGHT, UP, DOWN: the same for all, or one for each axis.
template <typename T>
constexpr std::array<T, 4> all(T v) {
    return {v, v, v, v};
}
template <typename T>
constexpr std::array<T, 4> byAxis(T horizontal, T vertical) {
    return {horizontal, horizontal, vertical, vertical};
}

constexpr Waits kNoWaits = {0, 0};
const std::vector<std::vector<std::uint32_t>> kAllAlike = {{LEFT, RIGHT, UP, DOWN}};
const std::vector<std::vector<std::uint32_t>> kAxesAlike = {{LEFT, RIGHT}, {UP, DOWN}};

const EffectCase kEffects[] = {
    {"efectoEmpuje", all(kNoWaits), all(0), "lcd_shift", {}},
    {"efectoBarrido", byAxis<Waits>({160, 5}, {240, 6}), all(0), "sw_delay_ms", {}},
    {"efectoRevelado", all(kNoWaits), all(0), "lcd_shift", {}},
    {"efectoCobertura", all(kNoWaits), all(0), "lcd_shift", {}},
    {"efectoDivisionEntrante", byAxis<Waits>({80, 10}, {120, 13}), all(0), "sw_delay_ms", kAxesAlike},
    {"efectoDivisionSaliente", byAxis<Waits>({80, 10}, {120, 13}), all(0), "sw_delay_ms", kAxesAlike},
    {"efectoDisolver", all<Waits>({64, 13}), all(64), "sw_delay_ms", kAllAlike},
    {"efectoCuadradoEntrante", all<Waits>({80, 15}), all(0), "sw_delay_ms", kAllAlike},
    {"efectoCuadradoSaliente", all<Waits>({140, 15}), all(0), "sw_delay_ms", kAllAlike},
    {"efectoFlash", all(kNoWaits), all(0), "lcd_backUp", kAllAlike},
    // Every band of the comb takes all its steps, band 1 only on a draw of 0.
    {"efectoPeine", all(kNoWaits), byAxis(160, 240), "rand", kAxesAlike},
    {"efectoBarras", byAxis<Waits>({160, 6}, {240, 6}), byAxis(160, 240), "sw_delay_ms", kAxesAlike},
};

class EachEffect : public ::testing::TestWithParam<EffectCase> {
protected:
    static void SetUpTestSuite() { board_ = std::make_unique<EffectBoard>(); }
    static void TearDownTestSuite() { board_.reset(); }
    EffectBoard& board() { return *board_; }

    Playback playFrom(std::uint32_t screenSeed, std::uint32_t sense, std::uint32_t generator) {
        board().setScreen(randomImage(screenSeed));
        board().setPhoto(photo_);
        board().seed(generator);
        return board().play(GetParam().name, sense, GetParam().marker);
    }

    const Image photo_ = randomImage(1);
    static std::unique_ptr<EffectBoard> board_;
};

std::unique_ptr<EffectBoard> EachEffect::board_;

TEST(EffectCases, AreTheCataloguesAnimatedEffectsInOrder) {
    ASSERT_EQ(std::size(kEffects), kAnimatedEffects.size());
    for (std::size_t i = 0; i < kAnimatedEffects.size(); ++i)
        EXPECT_STREQ(kEffects[i].name, kAnimatedEffects[i].function) << i;
}

TEST_P(EachEffect, EndsOnThePhotoAfterItsWaitsAndDraws) {
    const EffectCase& e = GetParam();
    for (std::uint32_t sense : kSenses) {
        SCOPED_TRACE("direction " + std::to_string(sense));
        Playback p = playFrom(100 + sense, sense, 7 + sense);
        ASSERT_TRUE(p.returned);
        EXPECT_TRUE(p.screen == photo_) << "the screen is not the photo";
        EXPECT_TRUE(p.photo == photo_) << "the photo was written";
        const Waits w = e.waits[sense];
        EXPECT_EQ(p.waits.size(), static_cast<std::size_t>(w.count));
        EXPECT_EQ(std::count(p.waits.begin(), p.waits.end(), w.ms), w.count) << "waits of other lengths";
        if (e.randsAtLeast[sense] == 0) {
            EXPECT_EQ(p.rands, 0);
        } else {
            EXPECT_GE(p.rands, e.randsAtLeast[sense]);
        }
    }
}

// The effects that take a direction: they draw nothing for one above 3.
class DirectionalEffect : public EachEffect {};

TEST_P(DirectionalEffect, DirectionAboveThreeDrawsNothing) {
    const Image before = randomImage(5);
    for (std::uint32_t sense : {4u, 5u, 255u}) {
        board().setScreen(before);
        board().setPhoto(photo_);
        Playback p = board().play(GetParam().name, sense, GetParam().marker);
        ASSERT_TRUE(p.returned);
        EXPECT_TRUE(p.screen == before);
        EXPECT_EQ(p.copies, 0);
        EXPECT_TRUE(p.waits.empty());
        EXPECT_EQ(p.rands, 0);
    }
}

// The effects that ignore the direction or use only its axis.
class EffectWithDirectionsAlike : public EachEffect {};

TEST_P(EffectWithDirectionsAlike, GiveTheSameFramesForDirectionsAlike) {
    for (const auto& group : GetParam().alike) {
        const Playback first = playFrom(3, group[0], 42);
        ASSERT_GT(first.frames.size(), 1u);
        for (std::size_t i = 1; i < group.size(); ++i) {
            SCOPED_TRACE("direction " + std::to_string(group[i]));
            const Playback other = playFrom(3, group[i], 42);
            EXPECT_EQ(other.frames, first.frames);
            EXPECT_EQ(other.waits, first.waits);
        }
    }
}

// The effects that draw random numbers.
class RandomEffect : public EachEffect {};

TEST_P(RandomEffect, SameGeneratorStateGivesTheSameFrames) {
    for (std::uint32_t sense : {LEFT, UP}) {
        SCOPED_TRACE("direction " + std::to_string(sense));
        const Playback first = playFrom(9, sense, 1234);
        const Playback again = playFrom(9, sense, 1234);
        const Playback otherSeed = playFrom(9, sense, 4321);
        EXPECT_EQ(again.frames, first.frames);
        EXPECT_EQ(again.rands, first.rands);
        EXPECT_NE(otherSeed.frames, first.frames);
    }
}

std::vector<EffectCase> effectsWhere(const std::function<bool(const EffectCase&)>& keep) {
    std::vector<EffectCase> chosen;
    for (const EffectCase& e : kEffects)
        if (keep(e)) chosen.push_back(e);
    return chosen;
}

std::string nameOf(const ::testing::TestParamInfo<EffectCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Catalogue, EachEffect, ::testing::ValuesIn(kEffects), nameOf);
INSTANTIATE_TEST_SUITE_P(Catalogue, DirectionalEffect, ::testing::ValuesIn(effectsWhere([](const EffectCase& e) {
                             return effectOf(e.name)->directional;
                         })),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Catalogue, EffectWithDirectionsAlike,
                         ::testing::ValuesIn(effectsWhere([](const EffectCase& e) { return !e.alike.empty(); })),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Catalogue, RandomEffect,
                         ::testing::ValuesIn(effectsWhere([](const EffectCase& e) { return e.randsAtLeast[0] > 0; })),
                         nameOf);

// ---------------------------------------------------------------------------
// Frames along the way.

class EffectFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { board_ = std::make_unique<EffectBoard>(); }
    static void TearDownTestSuite() { board_.reset(); }
    EffectBoard& board() { return *board_; }

    // Plays effect from old to photo and returns the screen at entry `index`
    // (counted from 0) of the marker.
    Image frameAt(const std::string& effect, std::uint32_t sense, const std::string& marker, std::size_t index,
                  const Image& old, const Image& photo) {
        board().setScreen(old);
        board().setPhoto(photo);
        Image found;
        std::size_t seen = 0;
        Playback p = board().play(effect, sense, marker, [&](const Image& frame) {
            if (seen++ == index) found = frame;
        });
        EXPECT_TRUE(p.returned);
        EXPECT_GT(seen, index) << "too few steps";
        return found;
    }

    static std::unique_ptr<EffectBoard> board_;
};

std::unique_ptr<EffectBoard> EffectFrames::board_;

// Every byte of the screen is the old picture's or the photo's byte at the
// place a rule gives; old and photo differ everywhere, so that each byte
// shows which one it came from.
struct Source {
    bool fromPhoto;
    int b, y;
};

void expectFrame(const Image& frame, const Image& old, const Image& photo,
                 const std::function<Source(int, int)>& rule) {
    int wrong = 0;
    for (int y = 0; y < kRows; ++y)
        for (int b = 0; b < kCols; ++b) {
            const Source s = rule(b, y);
            const std::uint8_t want = at(s.fromPhoto ? photo : old, s.b, s.y);
            if (at(frame, b, y) != want && wrong++ < 5)
                ADD_FAILURE() << "byte column " << b << ", row " << y << ": " << int(at(frame, b, y)) << ", want "
                              << (s.fromPhoto ? "photo" : "old") << " (" << s.b << ", " << s.y << ")";
        }
    EXPECT_EQ(wrong, 0);
}

Source fromOld(int b, int y) { return {false, b, y}; }
Source fromPhoto(int b, int y) { return {true, b, y}; }

// The four sliding effects in every direction, after n steps, as a person
// sees them: where the old picture still shows (and whether it has moved)
// and from which side the photo has come in (and whether it moves). A rule
// gives, for screen byte (b, y), the old or photo byte that it must show.
struct Slide {
    const char* effect;
    std::uint32_t sense;
    const char* seen;
    std::function<Source(int b, int y, int n)> rule;
};

void PrintTo(const Slide& s, std::ostream* os) { *os << s.effect << " " << s.sense; }

constexpr int kW = kCols, kH = kRows;

const Slide kSlides[] = {
    // Push: both pictures move together; the photo enters from the side
    // opposite the direction.
    {"efectoEmpuje", LEFT, "both move left, the photo enters from the right",
     [](int b, int y, int n) { return b < kW - n ? fromOld(b + n, y) : fromPhoto(b - (kW - n), y); }},
    {"efectoEmpuje", RIGHT, "both move right, the photo enters from the left",
     [](int b, int y, int n) { return b >= n ? fromOld(b - n, y) : fromPhoto(b + kW - n, y); }},
    {"efectoEmpuje", UP, "both move up, the photo enters from the bottom",
     [](int b, int y, int n) { return y < kH - n ? fromOld(b, y + n) : fromPhoto(b, y - (kH - n)); }},
    {"efectoEmpuje", DOWN, "both move down, the photo enters from the top",
     [](int b, int y, int n) { return y >= n ? fromOld(b, y - n) : fromPhoto(b, y + kH - n); }},
    // Wipe: nothing moves; the boundary travels in the direction.
    {"efectoBarrido", LEFT, "the photo is painted in from the right edge",
     [](int b, int y, int n) { return b >= kW - n ? fromPhoto(b, y) : fromOld(b, y); }},
    {"efectoBarrido", RIGHT, "the photo is painted in from the left edge",
     [](int b, int y, int n) { return b < n ? fromPhoto(b, y) : fromOld(b, y); }},
    {"efectoBarrido", UP, "the photo is painted in from the bottom edge",
     [](int b, int y, int n) { return y >= kH - n ? fromPhoto(b, y) : fromOld(b, y); }},
    {"efectoBarrido", DOWN, "the photo is painted in from the top edge",
     [](int b, int y, int n) { return y < n ? fromPhoto(b, y) : fromOld(b, y); }},
    // Reveal: the old picture slides out in the direction; the photo stays.
    {"efectoRevelado", LEFT, "the old picture leaves to the left over the still photo",
     [](int b, int y, int n) { return b >= kW - n ? fromPhoto(b, y) : fromOld(b + n, y); }},
    {"efectoRevelado", RIGHT, "the old picture leaves to the right over the still photo",
     [](int b, int y, int n) { return b < n ? fromPhoto(b, y) : fromOld(b - n, y); }},
    {"efectoRevelado", UP, "the old picture leaves upwards over the still photo",
     [](int b, int y, int n) { return y >= kH - n ? fromPhoto(b, y) : fromOld(b, y + n); }},
    {"efectoRevelado", DOWN, "the old picture leaves downwards over the still photo",
     [](int b, int y, int n) { return y < n ? fromPhoto(b, y) : fromOld(b, y - n); }},
    // Cover: the photo slides in in the direction; the old picture stays.
    {"efectoCobertura", LEFT, "the photo slides in from the right over the still old picture",
     [](int b, int y, int n) { return b >= kW - n ? fromPhoto(b - (kW - n), y) : fromOld(b, y); }},
    {"efectoCobertura", RIGHT, "the photo slides in from the left over the still old picture",
     [](int b, int y, int n) { return b < n ? fromPhoto(b + kW - n, y) : fromOld(b, y); }},
    {"efectoCobertura", UP, "the photo slides in from the bottom over the still old picture",
     [](int b, int y, int n) { return y >= kH - n ? fromPhoto(b, y - (kH - n)) : fromOld(b, y); }},
    {"efectoCobertura", DOWN, "the photo slides in from the top over the still old picture",
     [](int b, int y, int n) { return y < n ? fromPhoto(b, y + kH - n) : fromOld(b, y); }},
};

class Sliding : public EffectFrames, public ::testing::WithParamInterface<Slide> {};

TEST_P(Sliding, ShowsTheOldPictureLeavingAndThePhotoArrivingFromItsSide) {
    const Slide& s = GetParam();
    SCOPED_TRACE(s.seen);
    const Image old = randomImage(11);
    Image photo = old;
    for (auto& b : photo) b = static_cast<std::uint8_t>(~b);
    // A number of steps that is neither half nor a quarter of the screen, so
    // that a mirrored rule does not pass by symmetry. The wipe's marker, its
    // wait, closes a step; lcd_shift opens one.
    const int n = s.sense == LEFT || s.sense == RIGHT ? 37 : 53;
    const bool wipe = std::string_view(s.effect) == "efectoBarrido";
    const Image frame = frameAt(s.effect, s.sense, wipe ? "sw_delay_ms" : "lcd_shift", wipe ? n - 1 : n, old, photo);
    expectFrame(frame, old, photo, [&](int b, int y) { return s.rule(b, y, n); });
}

std::string slideName(const ::testing::TestParamInfo<Slide>& info) {
    static const char* const names[] = {"Left", "Right", "Up", "Down"};
    return std::string(info.param.effect) + names[info.param.sense];
}

INSTANTIATE_TEST_SUITE_P(EveryDirection, Sliding, ::testing::ValuesIn(kSlides), slideName);

TEST_F(EffectFrames, SplitsAfterFortySteps) {
    const Image old = randomImage(12);
    Image photo = old;
    for (auto& b : photo) b = static_cast<std::uint8_t>(b ^ 0x5a);

    // The wait closes the step: its 40th entry follows step 40.
    const Image in = frameAt("efectoDivisionEntrante", LEFT, "sw_delay_ms", 39, old, photo);
    expectFrame(in, old, photo, [](int b, int y) { return b < 40 || b >= 120 ? fromPhoto(b, y) : fromOld(b, y); });

    const Image out = frameAt("efectoDivisionSaliente", UP, "sw_delay_ms", 39, old, photo);
    expectFrame(out, old, photo, [](int b, int y) { return y >= 80 && y < 160 ? fromPhoto(b, y) : fromOld(b, y); });
}

TEST_F(EffectFrames, BoxOutStartsWithTheFourCentreBytes) {
    const Image old = randomImage(13);
    Image photo = old;
    for (auto& b : photo) b = static_cast<std::uint8_t>(b + 1);
    const Image first = frameAt("efectoCuadradoSaliente", LEFT, "sw_delay_ms", 0, old, photo);
    expectFrame(first, old, photo, [](int b, int y) {
        return (b == 79 || b == 80) && (y == 119 || y == 120) ? fromPhoto(b, y) : fromOld(b, y);
    });
}

// Box in copies ring i (byte columns i and 159 - i, rows i and 239 - i,
// between them) at step i: after s steps a byte is the photo's exactly when
// its ring, its least distance to the border, is below s.  23 steps, and the
// first one alone: the border only.
TEST_F(EffectFrames, BoxInDrawsFromTheBorderInwards) {
    const Image old = randomImage(16);
    Image photo = old;
    for (auto& b : photo) b = static_cast<std::uint8_t>(b + 3);
    for (const int steps : {1, 23}) {
        SCOPED_TRACE(steps);
        const Image frame = frameAt("efectoCuadradoEntrante", LEFT, "sw_delay_ms", steps - 1, old, photo);
        expectFrame(frame, old, photo, [&](int b, int y) {
            const int ring = std::min({b, kW - 1 - b, y, kH - 1 - y});
            return ring < steps ? fromPhoto(b, y) : fromOld(b, y);
        });
    }
}

// The flash's frames after each of its eight passes: from white through the
// steps 0x55, 0xAA to black, and from black to a white photo through 0xAA
// and 0x55; in general, after pass p a nibble of value v is min(v + 5p, 15)
// while darkening, and after brightening pass q max(15 - 5q, photo's nibble).
TEST_F(EffectFrames, FlashStepsFiveGrayLevelsANibbleAtATime) {
    auto passes = [&](const Image& old, const Image& photo) {
        board().setScreen(old);
        board().setPhoto(photo);
        std::vector<Image> frames;
        Playback p = board().play("efectoFlash", LEFT, "lcd_backUp", [&](const Image& f) { frames.push_back(f); });
        EXPECT_TRUE(p.returned);
        frames.push_back(p.screen);
        frames.erase(frames.begin());  // the screen before the first pass
        EXPECT_EQ(frames.size(), 8u);
        frames.resize(8);
        EXPECT_TRUE(board().backUp() == photo) << "bkUpBuffer ends on the photo";
        return frames;
    };
    auto filled = [](std::uint8_t v) { return Image(kScreenBytes, v); };

    const Image black = filled(0xff);
    const std::vector<Image> fromWhite = passes(filled(0x00), randomImage(14));
    EXPECT_TRUE(fromWhite[0] == filled(0x55));
    EXPECT_TRUE(fromWhite[1] == filled(0xaa));
    EXPECT_TRUE(fromWhite[2] == black);
    EXPECT_TRUE(fromWhite[3] == black);

    const std::vector<Image> toWhite = passes(randomImage(15), filled(0x00));
    EXPECT_TRUE(toWhite[2] == black);
    EXPECT_TRUE(toWhite[4] == filled(0xaa));
    EXPECT_TRUE(toWhite[5] == filled(0x55));
    EXPECT_TRUE(toWhite[6] == filled(0x00));
    EXPECT_TRUE(toWhite[7] == filled(0x00));

    // Every pair of old and photo byte values.
    const Image old = imageOf([](int b, int y) { return static_cast<std::uint8_t>(y * kCols + b); });
    const Image photo = imageOf([](int b, int y) { return static_cast<std::uint8_t>((y * kCols + b) >> 8); });
    const std::vector<Image> frames = passes(old, photo);
    auto nibbles = [](std::uint8_t v, const std::function<int(int, int)>& f, std::uint8_t p) {
        return static_cast<std::uint8_t>(f(v >> 4, p >> 4) << 4 | f(v & 0xf, p & 0xf));
    };
    for (int pass = 1; pass <= 8; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        auto rule = [pass](int v, int p) {
            return pass <= 4 ? std::min(v + 5 * pass, 15) : std::max(15 - 5 * (pass - 4), p);
        };
        int wrong = 0;
        for (std::uint32_t k = 0; k < kScreenBytes; ++k)
            wrong += frames[pass - 1][k] != nibbles(old[k], rule, photo[k]);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(EffectFrames, DissolveShowsTheTilesDrawnSkippingThoseShown) {
    const Image old = randomImage(16);
    Image photo = old;
    for (auto& b : photo) b = static_cast<std::uint8_t>(~b);
    board().setScreen(old);
    board().setPhoto(photo);

    // Draws of 5 (as 6405), 5 and 13, then 0, 1, 2, ...
    const std::vector<std::uint32_t> first = {5 + 64 * 100, 5, 13};
    std::uint32_t drawn = 0;
    auto draws = [&] { return drawn < first.size() ? first[drawn++] : drawn++ - 3; };
    std::vector<Image> frames;
    std::vector<std::uint32_t> drawnBefore;
    Playback p = board().play(
        "efectoDisolver", LEFT, "sw_delay_ms",
        [&](const Image& f) {
            frames.push_back(f);
            drawnBefore.push_back(drawn);
        },
        draws);
    ASSERT_TRUE(p.returned);
    ASSERT_EQ(frames.size(), 64u);
    EXPECT_TRUE(p.screen == photo);

    auto inTile = [](int tile, int b, int y) { return b / 20 == tile % 8 && y / 30 == tile / 8; };
    // Tile 5 is byte columns 100 to 119 of rows 0 to 29; tile 13 lies below it.
    expectFrame(frames[0], old, photo, [&](int b, int y) { return inTile(5, b, y) ? fromPhoto(b, y) : fromOld(b, y); });
    expectFrame(frames[1], old, photo,
                [&](int b, int y) { return inTile(5, b, y) || inTile(13, b, y) ? fromPhoto(b, y) : fromOld(b, y); });
    EXPECT_EQ(drawnBefore[0], 1u);
    EXPECT_EQ(drawnBefore[1], 3u);
}

// Byte (b, y) of the comb with band m moved counter[m] steps: the even
// bands slide right (down), the odd ones left (up).
std::uint8_t combByte(const Image& old, const Image& photo, const std::vector<int>& counter, bool horizontal, int b,
                      int y) {
    const int m = horizontal ? y / 40 : b / 20;
    const int n = counter[m];
    const bool forward = m % 2 == 0;
    if (horizontal) {
        if (forward) return b < n ? at(photo, b, y) : at(old, b - n, y);
        return b >= kCols - n ? at(photo, b, y) : at(old, b + n, y);
    }
    if (forward) return y < n ? at(photo, b, y) : at(old, b, y - n);
    return y >= kRows - n ? at(photo, b, y) : at(old, b, y + n);
}

Image combScreen(const Image& old, const Image& photo, const std::vector<int>& counter, bool horizontal) {
    Image screen(kScreenBytes);
    for (int y = 0; y < kRows; ++y)
        for (int b = 0; b < kCols; ++b) screen[y * kCols + b] = combByte(old, photo, counter, horizontal, b, y);
    return screen;
}

// The comb against a model of its band counters, after every pass of its
// loop: a band of counter n that slides right (down) shows the photo's first
// n lines and then the old picture's first lines; one that slides left (up)
// shows the old picture's last lines and then the photo's last n lines. The
// draws begin with 5, which moves band 6 alone in the horizontal form (bands
// 6 to 8 in the vertical one), and 0, which moves every band, and go on from
// a fixed sequence.
TEST_F(EffectFrames, CombBandsAdvanceFromTheDrawnBandOn) {
    const Image old = randomImage(17);
    Image photo = old;
    for (auto& b : photo) b = static_cast<std::uint8_t>(b ^ 0xa5);

    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        const int bands = horizontal ? 6 : 8;
        const int length = horizontal ? kCols : kRows;  // steps of a band
        std::mt19937 gen(bands);
        std::vector<std::uint32_t> drawn;
        auto draws = [&]() -> std::uint32_t {
            drawn.push_back(drawn.size() == 0 ? 5 : drawn.size() == 1 ? 0 : gen() % 32768);
            return drawn.back();
        };

        std::vector<int> counter(bands, 0);
        int passes = 0, wrongFrames = 0;
        auto check = [&](const Image& frame) {
            // Taken as rand() is entered: every draw so far has moved its bands.
            if (passes > 0) {
                for (int m = static_cast<int>(drawn[passes - 1] % bands); m < bands && counter[m] < length; ++m)
                    ++counter[m];
            }
            ++passes;
            if (frame != combScreen(old, photo, counter, horizontal) && wrongFrames++ < 3)
                ADD_FAILURE() << "frame after pass " << passes - 1;
        };
        board().setScreen(old);
        board().setPhoto(photo);
        Playback p = board().play("efectoPeine", horizontal ? LEFT : UP, "rand", check, draws);
        ASSERT_TRUE(p.returned);
        EXPECT_EQ(wrongFrames, 0);
        EXPECT_GT(passes, 2);
        EXPECT_TRUE(p.screen == photo);
    }
}

}  // namespace
}  // namespace emu
