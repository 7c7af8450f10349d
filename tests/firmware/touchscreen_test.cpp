// The converter and touchscreen drivers against the board's ADC and touch
// panel: averaged samples, the mapping of readings to pixels with its
// clamps, the debounced, timed and timeout reads in virtual time, the
// application's handler on EINT2, and the calibration with its centre
// check, answered by the host finger that watches the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "firmware_mutant.h"
#include "harness/album/auto_calibrator.h"
#include "input_driver_test.h"

namespace emu {
namespace {

using enum InterruptController::Register;
constexpr std::uint32_t kIntc = InterruptController::kBase;
constexpr std::uint32_t kAdcCon = Adc::kBase + Adc::ADCCON;
constexpr std::uint32_t kPdate = Gpio::kBase + Gpio::PDATE;
constexpr int kLineTs = 23;  // EINT2
constexpr std::uint32_t kLine = 1u << kLineTs;
constexpr std::uint32_t kGlobal = 1u << 26;
constexpr std::uint32_t kOk = 1, kTimeout = 0xfe;

// The panel's codes for a touch at pixel position x or y (touch_panel.h).
int rawX(double x) {
    return static_cast<int>(std::lround(TouchPanel::kXLeft + (TouchPanel::kXRight - TouchPanel::kXLeft) * x / 320));
}
int rawY(double y) {
    return static_cast<int>(std::lround(TouchPanel::kYTop - (TouchPanel::kYTop - TouchPanel::kYBottom) * y / 240));
}

struct Calibration {
    int xmin, xmax, ymin, ymax;
};

// The driver's mapping, in host terms, for readings inside the range.
int mapX(int v, const Calibration& c) { return std::min((v - c.xmin) * 320 / (c.xmax - c.xmin), 319); }
int mapY(int v, const Calibration& c) { return std::min((c.ymax - v) * 240 / (c.ymax - c.ymin), 239); }

class Touchscreen : public InputDriverTest {
protected:
    static void SetUpTestSuite() {
        startFirmware({"timers_init", "adc_init"});
        setReg(kPdate, 0xb0);
    }
    void TearDown() override { panel().release(); }

    static TouchPanel& panel() { return fw->board().touchPanel(); }
    static void calibrate(const Calibration& c) {
        const char* names[] = {"ts.cpp:Vxmin", "ts.cpp:Vxmax", "ts.cpp:Vymin", "ts.cpp:Vymax"};
        const int values[] = {c.xmin, c.xmax, c.ymin, c.ymax};
        for (int i = 0; i < 4; ++i)
            fw->writeBytes(fw->address(names[i]),
                           {static_cast<std::uint8_t>(values[i]), static_cast<std::uint8_t>(values[i] >> 8)});
    }
    static std::pair<int, int> position(const CallResult& r) { return {u16(r.buffers[0]), u16(r.buffers[1])}; }
};

// The glass's own calibration: readings at the screen's outer edges.
constexpr Calibration kGlass{90, 930, 110, 900};

TEST_F(Touchscreen, SampleAveragesFiveConversionsAndWakesTheConverter) {
    EXPECT_EQ(reg(Adc::kBase + Adc::ADCPSR), 0x13u);
    call("adc_off");
    EXPECT_EQ(call("adc_status").value, 0u);
    panel().setNoise(6);
    panel().touch(200.5, 100.5);
    setReg(kPdate, 0x60);  // X plate
    std::uint64_t before = fw->board().adc().conversions();
    CallResult r = call("adc_getSample", {1});
    panel().setNoise(0);
    EXPECT_EQ(fw->board().adc().conversions() - before, 6u);  // the settling start, then five
    EXPECT_NEAR(static_cast<double>(r.value), rawX(200.5), 6);
    EXPECT_NEAR(toMilliseconds(r.duration), 10.05, 0.05);
    EXPECT_FALSE(fw->board().adc().asleep());
    EXPECT_EQ(call("adc_status").value, 0u) << "the state keeps what adc_off set";
    setReg(kPdate, 0xb0);

    call("adc_on");
    EXPECT_EQ(call("adc_status").value, 1u);
    call("adc_off");
    EXPECT_TRUE(fw->board().adc().asleep());
}

// The converter takes a start at its next clock, and until then its flag
// still says the last conversion ended: a driver that does not wait for the
// start bit to clear takes the settling conversion's result as its first
// sample (the four later ones start before it polls the flag), which a
// touch that moves during the 10 ms wait shows.
TEST_F(Touchscreen, SampleWaitsForEachConversionToStart) {
    setReg(kPdate, 0x60);
    auto sample = [&] {
        panel().touch(40, 100);
        InputSchedule in = inputsFromNow(*fw);
        in.touch(milliseconds(5), 280, 100);
        return static_cast<int>(call("adc_getSample", {1}).value);
    };
    EXPECT_EQ(sample(), rawX(280));
    {
        // tst rN, #1 (the start bit) and the bne after it: that wait gone.
        FirmwareMutant noStartWait(*fw, "adc_convert", 0xe3100001, 0xfff0ffff, 4, kArmNop);
        EXPECT_EQ(sample(), (rawX(40) + 4 * rawX(280)) / 5) << "the wrong driver averages in the stale result";
    }
    EXPECT_EQ(sample(), rawX(280));
    setReg(kPdate, 0xb0);
}

// A bouncing touch (3 ms, as in the window) is read once: the 100 ms wait
// after the release rides out the release's bounce; without it the touch is
// read twice.  (The touch's own bounce is over long before the scan's first
// sample, 10 ms into it, with or without the 30 ms wait before it.)
TEST_F(Touchscreen, ABouncingTouchIsReadOnceThroughTheReleaseWait) {
    constexpr std::uint32_t kMov100 = 0xe3a00064, kMov0 = 0xe3a00000;  // mov r0, #n
    panel().setBounce(milliseconds(3));
    auto secondRead = [&] {
        InputSchedule in = inputsFromNow(*fw);
        in.tap(milliseconds(10), 100.5, 100.5, milliseconds(200));
        call("ts_getpos", {shortArg(), shortArg()});
        const std::uint32_t second = call("ts_timeout_getpos", {shortArg(), shortArg(), 500}).value;
        fw->idle(milliseconds(400));
        return second;
    };
    EXPECT_EQ(secondRead(), kTimeout);
    {
        FirmwareMutant noUpWait(*fw, "ts_take", kMov100, 0xffffffff, 0, kMov0);
        EXPECT_NE(secondRead(), kTimeout);
    }
    panel().setBounce(0);
    setReg(kIntc + I_ISPC, kLine);
}

TEST_F(Touchscreen, EveryInputCanBeSelected) {
    for (int ch = 0; ch < 8; ++ch) {
        call("adc_getSample", {ch});
        EXPECT_EQ((reg(kAdcCon) >> 2) & 7, static_cast<std::uint32_t>(ch));
    }
}

TEST_F(Touchscreen, ReadingsMapToPixelsAndClampToTheEdges) {
    struct Case {
        Calibration cal;
        int vx, vy, x, y;
    };
    const Calibration c{100, 900, 120, 880};
    // Both axes without range: every reading maps to the same edges.
    const Calibration flat{500, 500, 500, 500};
    const Case cases[] = {
        {c, 100, 880, 0, 0},      {c, 900, 120, 319, 239},  {c, 99, 881, 0, 0},  {c, 901, 119, 319, 239},
        {c, 500, 500, 160, 120},  {c, 897, 123, 318, 239},  {c, 103, 877, 1, 0}, {c, 0, 1023, 0, 0},
        {flat, 500, 500, 0, 239}, {flat, 501, 499, 0, 239},
    };
    for (const Case& k : cases) {
        calibrate(k.cal);
        CallResult r = call("ts.cpp:ts_sample2coord", {k.vx, k.vy, shortArg(), shortArg()});
        EXPECT_EQ(position(r), std::make_pair(k.x, k.y)) << k.vx << ", " << k.vy;
    }
}

TEST_F(Touchscreen, GetposMeasures30msAfterTheTouchAndReturns100msAfterTheRelease) {
    calibrate(kGlass);
    InputSchedule in = inputsFromNow(*fw);
    in.tap(milliseconds(10), 100.5, 60.5, milliseconds(200));
    VirtualTime start = fw->now();
    std::vector<VirtualTime> scans;
    int h = fw->observe("ts.cpp:ts_scan", [&](const CallSite& s) { scans.push_back(s.time - start); });
    CallResult r = call("ts_getpos", {shortArg(), shortArg()});
    fw->remove(h);
    EXPECT_EQ(position(r), std::make_pair(mapX(rawX(100.5), kGlass), mapY(rawY(60.5), kGlass)));
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_NEAR(toMilliseconds(scans[0]), 40, 0.1);
    EXPECT_NEAR(toMilliseconds(r.duration), 310, 0.2);
    EXPECT_EQ(reg(kPdate) & 0xf1, 0xb0u) << "the drive lines back to idle";
}

TEST_F(Touchscreen, GetpostimeReportsTheTimeTouchedUpTo6553ms) {
    calibrate(kGlass);
    struct Case {
        VirtualTime held;
        std::uint32_t ms;
    };
    for (const Case& c : {Case{milliseconds(400), 400}, Case{seconds(7), 6553}}) {
        InputSchedule in = inputsFromNow(*fw);
        in.tap(milliseconds(5), 300.5, 200.5, c.held);
        CallResult r = call("ts_getpostime", {shortArg(), shortArg(), shortArg()});
        EXPECT_EQ(position(r), std::make_pair(mapX(rawX(300.5), kGlass), mapY(rawY(200.5), kGlass)));
        EXPECT_NEAR(u16(r.buffers[2]), c.ms, 1) << toMilliseconds(c.held);
        EXPECT_NEAR(toMilliseconds(r.duration), 5 + toMilliseconds(c.held) + 100, 0.5);
    }
}

TEST_F(Touchscreen, TimeoutGetposGivesUpOnlyWhileWaitingForTheTouch) {
    calibrate(kGlass);
    forEachTimeoutCase(
        *fw, [](bool down) { down ? panel().touch(20.5, 30.5) : panel().release(); },
        [](const TimeoutCase& c) {
            CallResult r = call("ts_timeout_getpos", {shortArg(0x1234), shortArg(0x5678), c.ms});
            EXPECT_EQ(r.value, c.taken ? kOk : kTimeout);
            if (c.taken)
                EXPECT_EQ(position(r), std::make_pair(mapX(rawX(20.5), kGlass), mapY(rawY(30.5), kGlass)));
            else
                EXPECT_EQ(position(r), std::make_pair(0x1234, 0x5678)) << "left untouched";
            return r;
        });
}

TEST_F(Touchscreen, OpenClearsAStaleRequestAndTheHandlerFlagsEveryTouchUntilClosed) {
    const std::uint32_t flag = fw->address("flagTs");
    fw->write8(flag, 0);
    panel().touch(10, 10);  // a falling edge of EINT2 while masked
    panel().release();
    ASSERT_TRUE(reg(kIntc + INTPND) & kLine);
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);

    call("ts_open", {fw->address("isr_ts")});
    EXPECT_EQ(fw->read32(VECTOR_SLOT_SOURCE(kLineTs)), fw->address("isr_ts"));
    EXPECT_EQ(reg(kIntc + INTMSK) & (kGlobal | kLine), 0u);
    EXPECT_EQ(reg(kIntc + INTPND) & kLine, 0u);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0) << "a stale request raised the handler";

    panel().touch(50, 50);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 1);
    EXPECT_EQ(reg(kIntc + INTPND) & kLine, 0u);
    EXPECT_EQ(reg(kIntc + I_ISPR) & kLine, 0u);
    panel().release();

    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) | kGlobal);
    call("ts_close");
    EXPECT_EQ(reg(kIntc + INTMSK) & (kGlobal | kLine), kGlobal | kLine);
    setReg(kIntc + INTMSK, reg(kIntc + INTMSK) & ~kGlobal);
    EXPECT_EQ(fw->read32(VECTOR_SLOT_SOURCE(kLineTs)), fw->address("isr_TS_dummy"));
    fw->write8(flag, 0);
    panel().touch(50, 50);
    fw->idle(milliseconds(5));
    EXPECT_EQ(fw->read8(flag), 0);
    panel().release();
    setReg(kIntc + I_ISPC, kLine);
}

// The calibration's boxes, as the firmware draws them.
constexpr CalibrationBox kTopLeft{0, 0}, kBottomRight{314, 234}, kCentre{158, 118};

// The first x (or y) position at which a centre touch maps to `pixel`, after
// corner touches at the boxes' centres.
double positionMappingTo(int pixel, bool xAxis) {
    const TouchPoint a = AutoCalibrator::centreOf(kTopLeft), b = AutoCalibrator::centreOf(kBottomRight);
    const Calibration c{rawX(a.x), rawX(b.x), rawY(b.y), rawY(a.y)};
    for (double p = 0; p <= 320; p += 0.01) {
        int mapped = xAxis ? mapX(rawX(p), c) : mapY(rawY(p), c);
        if (mapped == pixel) return p;
    }
    throw std::runtime_error("no position maps to " + std::to_string(pixel));
}

// ts_init, with the first round's corner and centre touches where `firstRound`
// aims and every later one at the boxes' centres; the rounds it took.
int calibrationRounds(Firmware& fw, std::function<TouchPoint(const CalibrationBox&)> firstRound) {
    int centres = 0;
    AutoCalibrator finger(fw.board(), [&](const CalibrationBox& box) {
        TouchPoint p = centres == 0 ? firstRound(box) : AutoCalibrator::centreOf(box);
        if (box == kCentre) ++centres;
        return p;
    });
    EXPECT_TRUE(fw.call("ts_init", {}, seconds(30)).returned);
    return centres;
}

TEST_F(Touchscreen, CalibrationRepeatsUntilTheCentreTouchMapsWithin5Pixels) {
    struct Case {
        int pixel;
        bool xAxis;
        int rounds;
    };
    const Case cases[] = {{154, true, 2},  {155, true, 1},  {165, true, 1},  {166, true, 2},
                          {114, false, 2}, {115, false, 1}, {125, false, 1}, {126, false, 2}};
    for (const Case& c : cases) {
        const double p = positionMappingTo(c.pixel, c.xAxis);
        int rounds = calibrationRounds(*fw, [&](const CalibrationBox& box) {
            TouchPoint t = AutoCalibrator::centreOf(box);
            if (box == kCentre) (c.xAxis ? t.x : t.y) = p;
            return t;
        });
        EXPECT_EQ(rounds, c.rounds) << (c.xAxis ? "x " : "y ") << c.pixel;
    }
}

TEST_F(Touchscreen, CalibrationWithEqualReadingsOnOneAxisRepeats) {
    // Both corners touched at the same x: the X axis has no range.
    int rounds = calibrationRounds(*fw, [](const CalibrationBox& box) {
        TouchPoint t = AutoCalibrator::centreOf(box);
        if (box != kCentre) t.x = 160;
        return t;
    });
    EXPECT_EQ(rounds, 2);
}

// A noisy panel (every sample off by up to 20 codes, about 8 pixels, as
// --touch-noise 20 makes it): the calibration still passes and touches then
// map to within the centre check's tolerance, the firmware's five-sample
// average and the finger's aim at the corner boxes' outer pixels keeping the
// error down.
TEST_F(Touchscreen, NoisyPanelStillCalibratesAndMapsTouchesWithin5Pixels) {
    panel().setNoise(20);
    AutoCalibrator finger(fw->board());
    call("ts_init", {}, seconds(60));
    const TouchPoint points[] = {{20.5, 20.5},  {300.5, 30.5},  {160.5, 120.5},
                                 {40.5, 220.5}, {310.5, 230.5}, {100.5, 100.5}};
    for (const TouchPoint& p : points) {
        InputSchedule in = inputsFromNow(*fw);
        in.tap(milliseconds(10), p.x, p.y, milliseconds(100));
        CallResult r = call("ts_getpos", {shortArg(), shortArg()});
        auto [x, y] = position(r);
        EXPECT_NEAR(x, p.x, 5);
        EXPECT_NEAR(y, p.y, 5);
    }
    panel().setNoise(0);
}

// The host finger's default aim leaves the panel's own edge readings as the
// calibration, so that every pixel's centre maps to that pixel, to the
// screen's edges.
TEST_F(Touchscreen, TheAutomaticCalibrationMapsEveryPixelExactly) {
    AutoCalibrator finger(fw->board());
    call("ts_init", {}, seconds(30));
    const Calibration c{u16(fw->symbolBytes("ts.cpp:Vxmin")), u16(fw->symbolBytes("ts.cpp:Vxmax")),
                        u16(fw->symbolBytes("ts.cpp:Vymin")), u16(fw->symbolBytes("ts.cpp:Vymax"))};
    EXPECT_EQ(c.xmin, rawX(0));
    EXPECT_EQ(c.xmax, rawX(320));
    EXPECT_EQ(c.ymin, rawY(240));
    EXPECT_EQ(c.ymax, rawY(0));
    for (int p = 0; p < 320; ++p) {
        CallResult r = call("ts_sample2coord", {rawX(p + 0.5), rawY((p % 240) + 0.5), shortArg(), shortArg()});
        auto [x, y] = position(r);
        ASSERT_EQ(x, p);
        ASSERT_EQ(y, p % 240);
    }
}

TEST_F(Touchscreen, InitCalibratesAndLeavesAWhiteScreenWithTheConverterAsleep) {
    struct Text {
        std::uint32_t x, y;
        std::string text;
        bool operator==(const Text&) const = default;
    };
    std::vector<Text> texts;
    int h = fw->observe("lcd_puts", [&](const CallSite& s) {
        texts.push_back({s.arg[0], s.arg[1], fw->readString(s.arg[3])});
    });
    EXPECT_EQ(calibrationRounds(*fw, AutoCalibrator::centreOf), 1);
    fw->remove(h);
    // The centre's prompt stands at x = 80, the corners' at 64.
    EXPECT_EQ(texts, (std::vector<Text>{{100, 112, "Calibrando..."},
                                        {64, 128, "Presione en el cuadrado"},
                                        {64, 128, "Presione en el cuadrado"},
                                        {80, 128, "Presione en el cuadrado"}}));
    const TouchPoint a = AutoCalibrator::centreOf(kTopLeft), b = AutoCalibrator::centreOf(kBottomRight);
    EXPECT_EQ(u16(fw->symbolBytes("ts.cpp:Vxmin")), rawX(a.x));
    EXPECT_EQ(u16(fw->symbolBytes("ts.cpp:Vymax")), rawY(a.y));
    EXPECT_EQ(u16(fw->symbolBytes("ts.cpp:Vxmax")), rawX(b.x));
    EXPECT_EQ(u16(fw->symbolBytes("ts.cpp:Vymin")), rawY(b.y));
    const std::vector<std::uint8_t> screen = fw->symbolBytes("lcd_buffer");
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), static_cast<long>(screen.size()));
    EXPECT_EQ(call("ts_status").value, 0u);
    EXPECT_TRUE(fw->board().adc().asleep());
    EXPECT_EQ(reg(kPdate) & 0xf1, 0xb0u);
}

}  // namespace
}  // namespace emu
