// The L3 driver and the codec driver against the board's UDA1341TS: the
// pins the bytes travel on, and the registers the codec ends with.
#include <gtest/gtest.h>

#include <vector>

#include "started_firmware.h"

namespace emu {
namespace {

constexpr int kLeftLed = 1, kRightLed = 2;

class Codec : public ::testing::Test {
protected:
    Codec() : fw(startedFirmware()) {
        // L3DATA as the codec takes it, at each rising L3CLOCK edge, and the
        // LED pins while a byte is on the bus.
        fw->board().gpio().addOutputListener([this](Port port, std::uint32_t levels) {
            if (port != Port::B) return;
            const bool clock = (levels >> 5) & 1;
            if (clock && !clock_) bits.push_back(gpio().level(Port::A, 9));
            if (!clock) ledsDuringByte = (levels >> 9) & 3;
            clock_ = clock;
        });
    }
    std::uint32_t call(const char* f, std::vector<Arg> args = {}) {
        CallResult r = fw->call(f, args);
        EXPECT_TRUE(r.returned) << f;
        return r.value & 0xff;
    }
    Gpio& gpio() { return fw->board().gpio(); }
    Uda1341ts& codec() { return fw->board().codec(); }
    bool guestErrors() {
        for (const auto& e : fw->board().log().entries())
            if (e.kind == LogKind::GuestError) return true;
        return false;
    }

    std::unique_ptr<Firmware> fw;
    std::vector<bool> bits;
    std::uint32_t ledsDuringByte = 0xff;

private:
    bool clock_ = true;
};

TEST_F(Codec, L3SendsLeastSignificantBitFirstAndGivesTheLedsBack) {
    call("leds_init");
    call("led_on", {kLeftLed});
    call("led_off", {kRightLed});
    call("L3_init");
    call("L3_putByte", {0x16, 0});  // the STATUS address byte
    EXPECT_EQ(bits, (std::vector<bool>{0, 1, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(ledsDuringByte, 0u) << "both LEDs lit while the byte is sent";
    EXPECT_FALSE(gpio().level(Port::B, 9)) << "left LED lit again";
    EXPECT_TRUE(gpio().level(Port::B, 10)) << "right LED dark again";
    EXPECT_TRUE(gpio().level(Port::B, 4)) << "L3MODE left high";
    EXPECT_TRUE(gpio().level(Port::B, 5)) << "L3CLOCK left high";
    EXPECT_FALSE(guestErrors());
}

TEST_F(Codec, InitResetsAndConfiguresTheCodecWithinTheDataSheetTiming) {
    call("uda1341ts_init");
    EXPECT_FALSE(guestErrors());
    EXPECT_FALSE(codec().inReset());
    EXPECT_EQ(codec().status0(), 0x20) << "256 fs, IIS format";
    EXPECT_EQ(codec().systemClockFs(), 256);
    EXPECT_EQ(codec().status1(), 0x83);
    EXPECT_TRUE(codec().dacPowered());
    EXPECT_TRUE(codec().adcPowered());
    EXPECT_EQ(codec().volume(), 0x1f);
    EXPECT_FALSE(codec().muted());
    EXPECT_EQ(codec().extended(2), 0x01);
    // 0x16, 0x60, 0x20, 0x14, 0xc2, 0xe1, 0x14, 0x1f, 0x16, 0x81, 0x16, 0x83
    EXPECT_EQ(codec().bytesReceived(), 12u);
    EXPECT_EQ(call("uda1341ts_getvol"), 0x20u);
    EXPECT_EQ(call("uda1341ts_status", {1}), 1u);
    EXPECT_EQ(call("uda1341ts_status", {2}), 1u);
}

TEST_F(Codec, VolumeIsSentAsAttenuationAndKeptAsGiven) {
    call("uda1341ts_init");
    struct Case {
        int vol;
        int sent;
    };
    // 63 - vol modulo 64: a volume above 63 wraps in what the codec gets.
    for (Case c : {Case{0, 0x3f}, Case{32, 0x1f}, Case{63, 0x00}, Case{64, 0x3f}, Case{100, 0x1b}}) {
        call("uda1341ts_setvol", {c.vol});
        EXPECT_EQ(codec().volume(), c.sent) << "volume " << c.vol;
        EXPECT_EQ(call("uda1341ts_getvol"), static_cast<std::uint32_t>(c.vol));
    }
    EXPECT_EQ(Uda1341ts::attenuationDb(0x00), 0.0);
    EXPECT_EQ(Uda1341ts::attenuationDb(0x1f), -30.0);
    EXPECT_FALSE(Uda1341ts::attenuationDb(0x3f));
    EXPECT_FALSE(guestErrors());
}

TEST_F(Codec, ConvertersSwitchOffAndMuteToggles) {
    call("uda1341ts_init");
    call("uda1341ts_off", {2});
    EXPECT_EQ(codec().status1(), 0x81);
    EXPECT_EQ(call("uda1341ts_status", {2}), 0u);
    EXPECT_EQ(call("uda1341ts_status", {1}), 1u);
    call("uda1341ts_mute", {1});
    EXPECT_TRUE(codec().muted());
    call("uda1341ts_mute", {0});
    EXPECT_FALSE(codec().muted());
    EXPECT_FALSE(guestErrors());
}

// The codec refuses bytes that break the bus's format or timing.
TEST_F(Codec, ByteAgainstTheBusRulesIsAGuestError) {
    call("uda1341ts_init");
    // A data byte cut short: four clock pulses in data mode, then L3MODE low.
    S3cev40& board = fw->board();
    board.log().expectFault("cut short");
    board.log().expectFault("L3CLOCK low for");
    const std::uint32_t pdatb = Gpio::kBase + Gpio::PDATB;
    for (int i = 0; i < 4; ++i) {
        board.bus().write(pdatb, 0x10, 4);
        board.timing().idleUntil(board.timing().now() + microseconds(1));
        board.bus().write(pdatb, 0x30, 4);
        board.timing().idleUntil(board.timing().now() + microseconds(1));
    }
    board.bus().write(pdatb, 0x20, 4);
    EXPECT_TRUE(board.log().contains("cut short"));
    // A clock pulse far shorter than 250 ns.
    board.timing().idleUntil(board.timing().now() + microseconds(1));
    board.bus().write(pdatb, 0x00, 4);
    board.bus().write(pdatb, 0x20, 4);
    EXPECT_TRUE(board.log().contains("L3CLOCK low for 0 ns"));
    EXPECT_EQ(codec().volume(), 0x1f) << "nothing changed";
}

}  // namespace
}  // namespace emu
