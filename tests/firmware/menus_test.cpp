// The album's three menus as a person uses them, end to end from reset: a
// host finger answers the touchscreen's calibration, then touches, keys and
// push buttons reach the firmware through the board's devices at virtual
// times, and what the menus show is read off the framebuffer in the
// firmware's own font.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "album_layout.h"
#include "harness/album/auto_calibrator.h"
#include "harness/firmware.h"
#include "harness/input_schedule.h"
#include "harness/screen_text.h"
#include "support/framebuffer.h"

namespace emu {
namespace {

using namespace album;

// Pixel rectangles of the two miniature slots.
constexpr int kSlotTop = 75, kSlotLeftX[2] = {8, 160};

class Menus : public ::testing::Test {
protected:
    Menus() : finger(fw.board()), in(fw.board()), text(ScreenText::ofFirmware(fw)) {
        albumAt = fw.address("album");
        fw.observe("menuSettings", [this](const CallSite& c) { settingsOpened.push_back(c.arg[0]); });
        fw.observe("menuPausa", [this](const CallSite& c) { pauseOpened.push_back(c.time); });
        EXPECT_EQ(fw.runUntil("menuPrincipal", seconds(15)).reason, RunResult::Reason::Breakpoint);
        expectCalibratedToTheGlass();
        fw.run(milliseconds(300));
    }

    // The host finger's calibration takes the glass's own edge readings, so
    // touches at exact pixels land on those pixels.
    void expectCalibratedToTheGlass() {
        const std::pair<const char*, double> edges[] = {{"Vxmin", TouchPanel::kXLeft},
                                                        {"Vxmax", TouchPanel::kXRight},
                                                        {"Vymin", TouchPanel::kYBottom},
                                                        {"Vymax", TouchPanel::kYTop}};
        for (auto [name, edge] : edges) EXPECT_EQ(fw.read16(fw.address(name)), static_cast<int>(edge)) << name;
    }
    // Across a frame 2 pixels wide from its first line `first` to its last
    // `last`: white just outside, both lines black, white just inside.
    static std::array<std::pair<int, std::uint8_t>, 8> acrossFrame(int first, int last) {
        constexpr std::uint8_t kBlack = 15, kWhite = 0;
        return {{{first - 1, kWhite},
                 {first, kBlack},
                 {first + 1, kBlack},
                 {first + 2, kWhite},
                 {last - 2, kWhite},
                 {last - 1, kBlack},
                 {last, kBlack},
                 {last + 1, kWhite}}};
    }
    // A frame drawn 2 pixels wide from (left, top) to (right, bottom), its
    // last pixels included.
    void expectFrame(int left, int top, int right, int bottom) {
        const LcdFrame f = screen();
        for (int x = left + 2; x <= right - 2; ++x)
            for (auto [y, code] : acrossFrame(top, bottom)) ASSERT_EQ(f.at(x, y), code) << "x " << x << " y " << y;
        for (int y = top + 2; y <= bottom - 2; ++y)
            for (auto [x, code] : acrossFrame(left, right)) ASSERT_EQ(f.at(x, y), code) << "x " << x << " y " << y;
    }

    LcdFrame screen() { return tests::framebuffer(fw); }
    bool shows(const std::string& t, int x, int y) { return text.showsAt(screen(), t, x, y); }
    std::string texts() {
        std::string all;
        for (const ScreenLine& l : text.lines(screen()))
            all += "\"" + l.text + "\" at " + std::to_string(l.x) + " " + std::to_string(l.y) + "\n";
        return all;
    }

    // A touch held 100 ms; ts_getpos takes it 30 ms after it begins and
    // returns 100 ms after the release, then the menu acts.
    void tap(int x, int y) {
        in.tap(fw.now() + milliseconds(10), x + 0.5, y + 0.5, milliseconds(100));
        fw.run(milliseconds(400));
    }
    void key(int code) {
        in.pressKey(fw.now() + milliseconds(10), code, milliseconds(100));
        fw.run(milliseconds(400));
    }
    // A menu leaves one second after the button's release.
    void pushButton() {
        in.pressButton(fw.now() + milliseconds(10), Button::Left, milliseconds(100));
        fw.run(milliseconds(1300));
    }

    // The slider after a touch: its frame (x 20 to 301, y 18 to 51, 2
    // pixels wide) whole, the bar black to x `barEnd` and the rest of the
    // inside (x 22 to 299, y 20 to 49) white.
    void expectSliderFrameWhole(int barEnd) {
        const LcdFrame f = screen();
        for (int y = 18; y <= 51; ++y)
            for (int x = 20; x <= 301; ++x) {
                const bool frame = x <= 21 || x >= 300 || y <= 19 || y >= 50;
                const bool bar = x <= barEnd && y <= 50;
                ASSERT_EQ(f.at(x, y), frame || bar ? 0xf : 0) << "x " << x << " y " << y;
            }
    }

    // The miniature in slot `pos` (0 left, 1 right) is album entry i's.
    bool slotShows(int pos, int i) {
        const std::vector<std::uint8_t> lcd = fw.symbolBytes("lcd_buffer");
        const std::vector<std::uint8_t> min = fw.readBytes(pack(albumAt, i) + kMinField, kMinBytes);
        for (std::uint32_t r = 0; r < kMinRows; ++r)
            for (std::uint32_t c = 0; c < kMinCols; ++c)
                if (lcd[(kSlotTop + r) * kCols + kSlotLeftX[pos] / 2 + c] != min[r * kMinCols + c]) return false;
        return true;
    }
    bool page(int left, int right) { return slotShows(0, left) && slotShows(1, right); }

    std::uint8_t field(int i, std::uint32_t offset) { return fw.read8(pack(albumAt, i) + offset); }

    Firmware fw;
    AutoCalibrator finger;
    InputSchedule in;
    ScreenText text;
    std::uint32_t albumAt = 0;
    std::vector<std::uint32_t> settingsOpened;
    std::vector<VirtualTime> pauseOpened;
};

TEST_F(Menus, MainMenuShowsItsButtonsAndPagesTwoPhotosAtATimeWrappingBothWays) {
    EXPECT_TRUE(shows("Configura las fotos a visualizar:", 19, 0)) << texts();
    EXPECT_TRUE(shows("UP", 152, 29));
    EXPECT_TRUE(shows("DOWN", 144, 211));
    expectFrame(3, 18, 316, 51);    // UP
    expectFrame(3, 203, 316, 236);  // DOWN
    EXPECT_TRUE(page(0, 1));
    tap(160, 220);  // DOWN
    EXPECT_TRUE(page(2, 3));
    tap(160, 30);  // UP
    EXPECT_TRUE(page(0, 1));
    tap(160, 51);  // UP, on its frame's last row
    EXPECT_TRUE(page(12, 13));
    tap(10, 203);  // DOWN, on its frame's first row
    EXPECT_TRUE(page(0, 1));
    for (int y : {10, 60, 74}) {  // above UP, between UP and the miniatures
        tap(160, y);
        EXPECT_TRUE(page(0, 1)) << y;
    }
    EXPECT_TRUE(settingsOpened.empty());
}

// x 160 is the left photo's, 161 the right one's; the main menu comes back
// exactly as it was, on the same page.
TEST_F(Menus, MiniatureOpensTheSettingsOfTheLeftOrRightPhotoAndTheMenuComesBack) {
    tap(160, 220);
    const LcdFrame menu = screen();
    tap(160, 100);
    EXPECT_TRUE(shows("Configura la foto", 88, 0)) << texts();
    EXPECT_TRUE(slotShows(0, 2));
    pushButton();
    EXPECT_EQ(screen(), menu);
    tap(161, 100);
    pushButton();
    EXPECT_EQ(settingsOpened, (std::vector<std::uint32_t>{2, 3}));
    tap(160, 30);
    tap(160, 30);  // page 12-13
    tap(300, 182);
    pushButton();
    EXPECT_EQ(settingsOpened.back(), 13u);
}

// Photo 1 with its defaults: 3 s, "Aleatorio", direction RIGHT kept but not
// shown; then seconds, effect and direction by keys, each redrawn whether
// the key was in range or not, and the entry written when the menu is left.
TEST_F(Menus, SettingsTakeOneKeyEachWithTheirRangesAndStoreOnLeaving) {
    tap(200, 100);  // the right photo, entry 1
    EXPECT_TRUE(shows("SEGUNDOS: ", 174, 68)) << texts();
    EXPECT_TRUE(shows("3 ", 270, 68));
    EXPECT_TRUE(shows("EFECTO: ", 210, 110));
    EXPECT_TRUE(shows("Aleatorio", 174, 125));
    EXPECT_TRUE(shows("SENTIDO:", 174, 168));  // its space lies under the direction's text
    EXPECT_TRUE(shows("No apply", 240, 168));
    EXPECT_TRUE(shows("CAMBIANDO:", 10, 225));

    tap(200, 180);  // direction: no prompt while the effect has none
    EXPECT_TRUE(shows("              ", 98, 225)) << texts();

    in.tap(fw.now() + milliseconds(10), 200.5, 70.5, milliseconds(100));  // seconds
    fw.run(milliseconds(400));
    EXPECT_TRUE(shows("SEGUNDOS", 98, 225)) << texts();
    EXPECT_TRUE(shows("Use el keypad", 197, 225));
    key(0xc);
    EXPECT_TRUE(shows("12", 270, 68));
    EXPECT_TRUE(shows("         ", 98, 225)) << "the prompt is erased";
    EXPECT_TRUE(shows("              ", 197, 225));
    tap(200, 70);
    key(5);
    EXPECT_TRUE(shows("5 ", 270, 68)) << "no trace of 12";

    tap(200, 130);  // effect
    EXPECT_TRUE(shows("EFFECTO", 98, 225)) << texts();
    key(7);
    EXPECT_TRUE(shows("DivisionOut", 174, 125));
    EXPECT_TRUE(shows("RIGHT", 240, 168)) << "photo 1's direction shows again";
    tap(200, 130);
    key(1);
    EXPECT_TRUE(shows("Nulo           ", 174, 125)) << texts();
    EXPECT_TRUE(shows("No apply", 240, 168));
    tap(200, 130);
    key(2);
    tap(200, 130);
    key(0xe);  // out of range: Empuje stays
    EXPECT_TRUE(shows("Empuje", 174, 125));
    tap(200, 160);  // direction
    EXPECT_TRUE(shows("SENTIDO", 98, 225)) << texts();
    key(3);
    EXPECT_TRUE(shows("DOWN ", 240, 168)) << "no trace of RIGHT";
    tap(200, 160);
    key(9);  // out of range: DOWN stays
    EXPECT_TRUE(shows("DOWN", 240, 168));
    EXPECT_EQ(field(1, kSecsField), 3) << "nothing stored before leaving";

    // Every zone starts at x 160: at 159 none asks for a key.
    for (int y : {70, 130, 160}) {
        tap(159, y);
        EXPECT_TRUE(shows("         ", 98, 225)) << y;
    }
    tap(160, 70);
    EXPECT_TRUE(shows("SEGUNDOS", 98, 225)) << texts();
    // A key let go within the 30 ms debounce reads as KEYPAD_FAILURE: the
    // scan code before it (9, the last direction key) is taken again.
    in.pressKey(fw.now() + milliseconds(10), 0xc, milliseconds(10));
    fw.run(milliseconds(400));
    EXPECT_TRUE(shows("9 ", 270, 68)) << texts();
    tap(160, 70);
    key(5);
    tap(160, 130);
    EXPECT_TRUE(shows("EFFECTO", 98, 225)) << texts();
    key(2);
    tap(160, 160);
    EXPECT_TRUE(shows("SENTIDO", 98, 225)) << texts();
    key(3);

    tap(150, 70);  // left of the zones: no prompt
    EXPECT_TRUE(shows("         ", 98, 225));
    pushButton();
    EXPECT_EQ(field(1, kSecsField), 5);
    EXPECT_EQ(field(1, kEffectNumField), 2);
    EXPECT_EQ(field(1, kSenseField), DOWN);
    EXPECT_EQ(fw.read32(pack(albumAt, 1) + kEffectField), fw.address("efectoEmpuje"));
    EXPECT_EQ(settingsOpened, (std::vector<std::uint32_t>{1}));

    // The slideshow brings photo 1 with the stored effect and direction.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pushes;
    fw.observe("efectoEmpuje", [&](const CallSite& c) { pushes.push_back({c.arg[0], c.arg[1]}); });
    pushButton();
    fw.run(seconds(8));
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes[0], std::make_pair(pack(albumAt, 1), static_cast<std::uint32_t>(DOWN)));
}

// The pause menu opens on a push button once the photo's seconds are over;
// its slider sets the codec's volume at once, its button the order, and
// "Salir" leads to the main menu, after which the slideshow goes on where
// it was.
TEST_F(Menus, PauseMenuSetsVolumeAndOrderAndSalirLeadsToTheMainMenu) {
    pushButton();  // into the slideshow
    ASSERT_EQ(fw.runUntil("sw_delay_s", seconds(5)).reason, RunResult::Reason::Breakpoint);
    const VirtualTime held = fw.now();
    in.pressButton(fw.now() + milliseconds(500), Button::Left, milliseconds(100));
    in.pressButton(fw.now() + milliseconds(900), Button::Right, milliseconds(100));
    ASSERT_EQ(fw.runUntil("menuPausa", seconds(5)).reason, RunResult::Reason::Breakpoint);
    EXPECT_GE(fw.now(), held + seconds(3)) << "after the photo's seconds";
    fw.run(milliseconds(300));
    EXPECT_TRUE(shows("Volumen:", 128, 0)) << texts();
    EXPECT_TRUE(shows("Siguiente", 120, 82));
    EXPECT_TRUE(shows("Salir", 136, 138));

    const struct { int x, volume, barEnd; } slider[] = {{10, 0, 20}, {162, 31, 157}, {310, 63, 300}};
    for (const auto& s : slider) {
        tap(s.x, 30);
        EXPECT_EQ(fw.read8(fw.address("volumen")), s.volume) << s.x;
        EXPECT_EQ(fw.board().codec().volume(), 0x3f - s.volume) << s.x;
        const LcdFrame f = screen();
        EXPECT_EQ(f.at(s.barEnd, 35), 0xf) << s.x;
        if (s.barEnd < 299) {
            EXPECT_EQ(f.at(std::max(s.barEnd + 1, 22), 35), 0) << s.x;  // the frame is x 20-21
        }
        expectSliderFrameWhole(s.barEnd);
    }
    tap(160, 90);
    EXPECT_TRUE(shows("Aleatorio", 120, 82));
    EXPECT_EQ(fw.read8(fw.address("aleatorio")), 1);
    for (int y : {51, 73, 106, 129}) tap(160, y);  // between the controls
    EXPECT_TRUE(shows("Aleatorio", 120, 82));
    tap(160, 90);
    EXPECT_TRUE(shows("Siguiente", 120, 82));
    EXPECT_EQ(fw.read8(fw.address("aleatorio")), 0);

    const std::uint32_t index = fw.read16(albumAt + kIndexOffset);
    tap(160, 150);  // Salir
    ASSERT_EQ(fw.runUntil("menuPrincipal", seconds(3)).reason, RunResult::Reason::Breakpoint);
    EXPECT_EQ(pauseOpened.size(), 1u) << "two presses during one photo open the menu once";
    fw.run(milliseconds(300));
    EXPECT_TRUE(shows("Configura las fotos a visualizar:", 19, 0)) << texts();
    EXPECT_EQ(fw.read8(fw.address("flagExit")), 0);
    EXPECT_TRUE(page(0, 1));
    std::vector<std::uint32_t> shown;
    fw.observe("efectoAleatorio", [&](const CallSite&) { shown.push_back(fw.read16(albumAt + kIndexOffset)); });
    pushButton();
    fw.run(seconds(2));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], index) << "the slideshow goes on from album.index";
}

// Left with a push button, the pause menu gives the photo's screen back as
// it was before the menu, and the slideshow goes on from it.
TEST_F(Menus, PauseMenuLeftWithAPushButtonRestoresThePhotosScreen) {
    pushButton();  // into the slideshow
    ASSERT_EQ(fw.runUntil("sw_delay_s", seconds(5)).reason, RunResult::Reason::Breakpoint);
    const LcdFrame photo = screen();
    in.pressButton(fw.now() + milliseconds(500), Button::Left, milliseconds(100));
    ASSERT_EQ(fw.runUntil("menuPausa", seconds(5)).reason, RunResult::Reason::Breakpoint);
    fw.run(milliseconds(300));
    EXPECT_TRUE(shows("Volumen:", 128, 0)) << texts();
    tap(100, 30);
    in.pressButton(fw.now() + milliseconds(10), Button::Right, milliseconds(100));
    ASSERT_EQ(fw.runUntil("photoSlider", seconds(3)).reason, RunResult::Reason::Breakpoint);
    EXPECT_EQ(screen(), photo);
    EXPECT_EQ(fw.read8(fw.address("flagPb")), 0);
}

TEST(SliderConversions, RoundDownBothWaysAndClampTheTrack) {
    Firmware fw;
    auto coordToVol = [&](int x) { return fw.call("coordToVol", {x}).value & 0xff; };
    auto volToCoord = [&](int v) { return fw.call("volToCoord", {v}).value & 0xffff; };
    const std::pair<int, std::uint32_t> coords[] = {{0, 0},    {19, 0},   {20, 0},   {24, 0},   {25, 1},
                                                    {160, 31}, {162, 31}, {300, 63}, {301, 63}, {65535, 63}};
    for (auto [x, v] : coords) EXPECT_EQ(coordToVol(x), v) << x;
    for (int v = 0; v <= 63; ++v) {
        EXPECT_EQ(volToCoord(v), 20u + 280u * v / 63u) << v;
        const bool exact = v % 9 == 0;  // 0, 9, 18, ... 63 come back whole
        EXPECT_EQ(coordToVol(static_cast<int>(volToCoord(v))), static_cast<std::uint32_t>(exact ? v : v - 1)) << v;
    }
}

}  // namespace
}  // namespace emu
