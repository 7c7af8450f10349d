// One run of the album on the emulated board, as the front ends (the
// simulator, scenario runs in tests, soak runs) see it: the firmware loaded
// into a fresh board, the host's inputs (touch, keys, buttons), and the
// board's outputs (LCD frames, console text, digit and LEDs) handed to
// listeners (a window, recorders, the scenario runner).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_tail.h"
#include "harness/album/auto_calibrator.h"
#include "harness/firmware.h"

namespace emu {

// One picture of the LCD: 320 × 240 gray codes, 0 white to 15 black.
struct LcdFrame {
    static constexpr int kWidth = LcdController::kWidth;
    static constexpr int kHeight = LcdController::kHeight;
    LcdController::Image codes{};

    std::uint8_t at(int x, int y) const { return codes[static_cast<std::size_t>(y) * kWidth + x]; }
    bool operator==(const LcdFrame&) const = default;
};

// The 8-bit gray level of a code: 0 → 255 (white) down to 15 → 0 (black).
constexpr std::uint8_t grayLevel(std::uint8_t code) { return static_cast<std::uint8_t>(255 - 17 * (code & 0xf)); }

struct SessionOptions {
    std::string elf = ALBUM_DEFAULT_FIRMWARE;  // empty: a bare board (FirmwareOptions::elf)
    std::string album = ALBUM_DEFAULT_ALBUM;
    VirtualTime contactBounce = 0;  // contact bounce span of the push buttons, keypad and touch panel
    int touchNoise = 0;             // touch-panel noise amplitude, in ADC codes
    bool autoCalibrate = true;      // a host finger answers the touchscreen's calibration
    bool logToStderr = false;       // the emulator's log of gaps
};

class Session {
public:
    using FrameListener = std::function<void(const LcdFrame&, VirtualTime)>;
    using ConsoleListener = std::function<void(std::string_view)>;

    explicit Session(const SessionOptions& options = {});

    Firmware& firmware() { return firmware_; }
    S3cev40& board() { return firmware_.board(); }
    VirtualTime now() { return firmware_.now(); }
    // When the session began: the firmware at `main`, some microseconds
    // after reset.
    VirtualTime startedAt() const { return startedAt_; }

    // Runs the board up to virtual time `t`.  False once the core has
    // halted (haltMessage() says why); the session then stays where it is.
    bool runUntil(VirtualTime t);
    bool halted() const { return !haltMessage_.empty(); }
    const std::string& haltMessage() const { return haltMessage_; }

    // Inputs.  Touch positions are LCD pixels (pixel i spans [i, i + 1)).
    void touch(double x, double y) { board().touchPanel().touch(x, y); }
    void release() { board().touchPanel().release(); }
    bool touched() { return board().touchPanel().touched(); }
    void setKey(int code, bool down) { board().keypad().set(code, down); }
    void setButton(Button button, bool down) { board().buttons().set(button, down); }
    // The finger that answers the touchscreen's calibration by looking at
    // the screen (enabled as the options say), and what it sees.
    AutoCalibrator& calibrator() { return calibrator_; }

    // Outputs.  The frame is white until the LCD shows its first picture;
    // frameCount() counts the pictures that changed, refreshes() every
    // frame the panel scanned.
    const LcdFrame& frame() const { return frame_; }
    std::uint64_t frameCount() const { return frameCount_; }
    std::uint64_t refreshes() { return board().lcd().frameCount(); }
    // The console text: its last kConsoleKept bytes at least (listeners
    // hear every byte); consoleBytes() counts all of them.
    static constexpr std::size_t kConsoleKept = 1 << 20;
    const std::string& console() const { return console_.text(); }
    std::uint64_t consoleBytes() const { return console_.total(); }
    const TextTail& consoleTail() const { return console_; }
    void addFrameListener(FrameListener l) { frameListeners_.push_back(std::move(l)); }
    void addConsoleListener(ConsoleListener l) { consoleListeners_.push_back(std::move(l)); }

    // The board's LCD and UART0 deliver here (and tests).
    void publishFrame(const LcdFrame& frame);
    void appendConsole(std::string_view text);

private:
    static constexpr std::uint64_t kNotSeen = UINT64_MAX;

    void published();

    Firmware firmware_;
    VirtualTime startedAt_;
    AutoCalibrator calibrator_;
    LcdFrame frame_;
    // LcdController::imageChanges() when frame_ last took the LCD's picture
    // (or found it the same), kNotSeen until then.
    std::uint64_t imageChangesSeen_ = kNotSeen;
    std::uint64_t frameCount_ = 0;
    TextTail console_{kConsoleKept};
    std::string haltMessage_;
    std::vector<FrameListener> frameListeners_;
    std::vector<ConsoleListener> consoleListeners_;
};

}  // namespace emu
