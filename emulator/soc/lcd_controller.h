// LCD controller of the S3C44B0X (0x01f00000), and the S3CEV40's 320 x 240
// 4-bit single-scan STN panel in 16 grays that it drives.
//
// After the S3C44B0X user's manual, chapter "LCD controller". While ENVID
// (LCDCON1 bit 0) is set the controller scans a frame from RAM once per
// frame period and the panel shows it; with ENVID clear the panel is blank
// (white). The frame period is
//
//     line  = (HOZVAL + 1) VCLK + WLH + WDLY + 8 * LINEBLANK   MCLK cycles
//     frame = (LINEVAL + 1) lines, with no vertical blanking
//
// with VCLK = MCLK / (2 * CLKVAL) and WLH, WDLY 4, 8, 12 or 16 MCLK cycles.
// MCLK is read from the virtual clock at the start of every frame, so a
// change of the PLL shows from the next frame on. LINECNT (LCDCON1 31:22)
// counts the lines of the frame down from LINEVAL to 0, computed from
// virtual time when read; it reads 0 while the display is off.
//
// Fetching: the address counter starts at LCDBANK:LCDBASEU (address bits
// 27:22 and 21:1) and reads PAGEWIDTH half-words per line, then skips
// OFFSIZE half-words. Only address bits 21:1 count, so a frame that runs
// past a 4 MB boundary wraps round to the start of its bank, as on the chip.
// The output takes (HOZVAL + 1) * 4 pixels per line from that stream, so a
// PAGEWIDTH that does not match HOZVAL shears the picture. In 16-gray mode
// each byte holds two pixels, the high nibble first. The controller fetches
// words and, unless BSWP is set, shows the bytes of each word in reverse
// address order (byte 3 first); with BSWP they show in address order.
// INVVD inverts every gray code.
//
// Host cost: a frame made of the same bytes under the same settings as the
// last one is not decoded again (one comparison); in a changed one, where
// the frame's lines follow one another in the bank, only the lines that
// changed are decoded, a line of whole words at a time (sixteen bytes at
// once with SSE2, else through a table of the two pixels of every byte
// value).  imageChanges() counts the frames that changed the picture, so
// listeners need not compare it.
//
// The panel shows the first 320 pixels of the first 240 lines; a shorter
// line or frame leaves the rest of the panel white.
//
// Simplifications, logged as not modelled where they change the picture:
// - Every frame is read from RAM at once, at the end of its period: a change
//   shows in the first frame that ends after it, without tearing.
// - Only 16-gray mode (MODESEL 10) on 4-bit single scan (DISMODE 01), the
//   board's panel, is drawn; other modes blank the panel. The colour lookup
//   tables (used by 4-gray mode) are kept but have no effect.
// - Dithering: DITHMODE and the duty patterns DPn_m are kept and read back;
//   the panel shows the 16 levels directly, as the dithered panel looks from
//   a viewer's distance.
// - MMODE and MVAL (the VM signal's toggle rate) have no effect on the
//   picture; INVCLK, INVLINE, INVFRAME and self-refresh (LCDCON3) are logged
//   as not modelled.
// - LCDBASEL is only checked against the end of the frame that LCDBASEU,
//   PAGEWIDTH, OFFSIZE and LINEVAL give (a guest error when it differs); the
//   scan follows the latter. Dual scan, which uses it as the lower half's
//   start, is not modelled.
// - Switching ENVID off blanks the panel at once, not at the end of the frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/address_space.h"
#include "core/bus.h"
#include "core/peripheral.h"
#include "core/timing.h"

namespace emu {

class LcdController : public Peripheral {
public:
    static constexpr std::uint32_t kBase = 0x01f00000;
    static constexpr std::uint32_t kSize = 0x48;
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    // Register offsets from kBase.
    enum Register : std::uint32_t {
        LCDCON1 = 0x00,
        LCDCON2 = 0x04,
        LCDSADDR1 = 0x08,
        LCDSADDR2 = 0x0c,
        LCDSADDR3 = 0x10,
        REDLUT = 0x14,
        GREENLUT = 0x18,
        BLUELUT = 0x1c,
        // The eight duty patterns of the dithering, one word each.
        DP1_2 = 0x20,
        DP4_7 = 0x24,
        DP3_5 = 0x28,
        DP2_3 = 0x2c,
        DP5_7 = 0x30,
        DP3_4 = 0x34,
        DP4_5 = 0x38,
        DP6_7 = 0x3c,
        LCDCON3 = 0x40,
        DITHMODE = 0x44,
    };
    // One gray code (0 white to 15 black) per panel pixel, rows from the top.
    using Image = std::array<std::uint8_t, kWidth * kHeight>;
    using FrameListener = std::function<void(const Image& image)>;

    // `memory`: what the controller's DMA fetches the frame from.
    LcdController(Bus& bus, Timing& timing, AddressSpace& memory);
    LcdController(const LcdController&) = delete;
    LcdController& operator=(const LcdController&) = delete;

    const char* name() const override { return "LCD controller"; }
    // Every register to its reset value: the display goes off and the panel
    // blanks.
    void reset() override;
    std::uint32_t read(std::uint32_t offset, unsigned size) override;
    void write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    std::uint32_t peek(std::uint32_t offset) const override;

    // What the panel shows: the last frame scanned, or white while off.
    const Image& image() const { return image_; }
    std::uint8_t pixel(int x, int y) const { return image_[static_cast<std::size_t>(y) * kWidth + x]; }
    bool displayOn() const { return envid_; }
    // Frames scanned since power-on, and the virtual time the last one ended.
    std::uint64_t frameCount() const { return frames_; }
    VirtualTime lastFrameTime() const { return lastFrameTime_; }
    // The frame period at the current MCLK and settings.
    VirtualTime framePeriod() const;
    // Called after every frame scanned and when the panel blanks.
    void addFrameListener(FrameListener listener) { listeners_.push_back(std::move(listener)); }
    // A count that grows by one at every frame (or blanking) that changes
    // image(): while it stays, the picture stays, and listeners need not
    // compare it with the one before.
    std::uint64_t imageChanges() const { return imageChanges_; }
    // Whether the port gives the controller's output pins (VD0-VD3, VCLK,
    // VLINE, VM, VFRAME: port D) to it now, and what that takes, for the
    // log.  A frame scanned while they are elsewhere reaches no panel: the
    // panel shows white and the frame is a guest error.
    void setPins(std::function<bool()> routed, std::string name) {
        pinsRouted_ = std::move(routed);
        pinsName_ = std::move(name);
    }

private:
    // lcd_controller.cpp: register I/O
    std::uint32_t lcdcon1() const;
    void writeLcdcon1(std::uint32_t value);
    void checkSetup();

    // lcd_controller.cpp: timing and scanning
    std::uint64_t lineCycles() const;
    std::uint32_t lineCount() const;
    void startScanning();
    void frameDone();
    // Where a frame's bytes lie in its bank, and how many of them show.
    struct FrameLayout {
        std::uint32_t start;       // offset of the first line in the bank
        std::uint32_t fetchBytes;  // fetched per line (PAGEWIDTH)
        std::uint32_t stride;      // from one line's first byte to the next's
        std::uint32_t lineBytes;   // output per line (HOZVAL)
        std::uint32_t lines;       // shown (at most the panel's)
        std::uint32_t shownBytes;  // of each line (at most the panel's)
    };
    FrameLayout layout() const;
    void scan();
    void decodeFetched(const std::uint8_t* bank, const FrameLayout& f);
    void decodeChangedLines(const std::uint8_t* raw, const FrameLayout& f);
    void decodeLine(const std::uint8_t* line, std::uint32_t y, std::uint32_t shownBytes);
    void blank();
    bool drawable() const;
    void notify();

    Bus& bus_;
    Timing& timing_;
    AddressSpace& memory_;

    // LCDCON1
    bool envid_ = false;
    bool invvd_ = false;
    bool invframe_ = false;
    bool invline_ = false;
    bool invclk_ = false;
    std::uint32_t dismode_ = 0;  // 00 4-bit dual, 01 4-bit single, 10 8-bit single scan
    bool mmode_ = false;
    std::uint32_t wdly_ = 0;  // 4 * (field + 1) MCLK cycles
    std::uint32_t wlh_ = 0;   // 4 * (field + 1) MCLK cycles
    std::uint32_t clkval_ = 0;
    // LCDCON2
    std::uint32_t lineval_ = 0;
    std::uint32_t hozval_ = 0;
    std::uint32_t lineblank_ = 0;  // in units of 8 MCLK cycles
    // LCDCON3
    bool selfRefresh_ = false;
    // LCDSADDR1
    std::uint32_t modesel_ = 0;   // 00 mono, 01 4 grays, 10 16 grays
    std::uint32_t lcdbank_ = 0;   // address bits 27:22
    std::uint32_t lcdbaseu_ = 0;  // address bits 21:1 of the frame's start
    // LCDSADDR2
    bool bswp_ = false;
    std::uint32_t mval_ = 0;
    std::uint32_t lcdbasel_ = 0;  // address bits 21:1 of the frame's end
    // LCDSADDR3
    std::uint32_t offsize_ = 0;    // half-words skipped after each line
    std::uint32_t pagewidth_ = 0;  // half-words fetched per line
    // Colour lookup tables and dithering, kept as written.
    std::uint32_t redlut_ = 0;
    std::uint32_t greenlut_ = 0;
    std::uint32_t bluelut_ = 0;
    std::uint32_t dithmode_ = 0;
    std::array<std::uint32_t, 8> dutyPatterns_{};  // DP1_2 to DP6_7, in address order

    Event frameEvent_;
    VirtualTime frameStart_ = 0;
    VirtualTime lastFrameTime_ = 0;
    std::uint64_t frames_ = 0;
    Image image_{};
    std::uint64_t imageChanges_ = 0;
    Image previous_{};  // image_ before a frame decoded whole, to tell a change
    // The bytes and settings the picture was last decoded from (empty when
    // it was not decoded from one contiguous run of the bank).
    std::vector<std::uint8_t> scanned_;
    std::uint32_t scannedSettings_[6] = {};
    std::vector<FrameListener> listeners_;
    std::function<bool()> pinsRouted_;
    std::string pinsName_;
};

}  // namespace emu
