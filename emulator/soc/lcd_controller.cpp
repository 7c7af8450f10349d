#include "lcd_controller.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace emu {

namespace {

// Implemented bits of the duty patterns DP1_2, DP4_7, DP3_5, DP2_3, DP5_7,
// DP3_4, DP4_5 and DP6_7, and their reset values.
constexpr std::uint32_t kDutyMasks[8] = {0xffff, 0xfffffff, 0xfffff, 0xfff, 0xfffffff, 0xffff, 0xfffff, 0xfffffff};
constexpr std::uint32_t kDutyResets[8] = {0xa5a5, 0xba5da65, 0xa5a5f, 0xd6b, 0xeb7b5ed, 0x7dbe, 0x7ebdf, 0x7fdfbfe};
constexpr std::uint32_t kDithmodeMask = 0x7ffff;  // 18:0

constexpr std::uint32_t kDismode4BitSingle = 1;
constexpr std::uint32_t kModesel16Gray = 2;

constexpr std::uint32_t kBankSize = 1u << 22;  // 4 MB: LCDBANK selects one
constexpr std::uint32_t kBankMask = kBankSize - 1;
constexpr std::uint32_t kBaseMask = 0x1fffff;  // LCDBASEU, LCDBASEL: address bits 21:1

constexpr std::uint64_t kMinClkval = 2;  // VCLK = MCLK / (2 * CLKVAL); smaller values are not allowed

// The two pixels of a fetched byte in 16-gray mode, high nibble first, for
// every byte value; the second table with INVVD's inversion.
using PixelPairs = std::array<std::array<std::uint8_t, 2>, 256>;
constexpr PixelPairs pixelPairs(std::uint8_t invert) {
    PixelPairs t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = {static_cast<std::uint8_t>((b >> 4) ^ invert), static_cast<std::uint8_t>((b & 0xf) ^ invert)};
    return t;
}
constexpr PixelPairs kPixelPairs[2] = {pixelPairs(0), pixelPairs(0xf)};

// The first `bytes` bytes (a multiple of 4) of a line of whole words, byte
// i shown from byte i ^ Swap of the line, with INVVD's inversion or not.
// Where the host has SSE2, sixteen bytes at a time: each word's bytes put
// in the order shown, split into their nibbles, the high one first.
template <std::uint32_t Swap>
void decodeWords(const std::uint8_t* line, std::uint32_t bytes, bool inverted, std::uint8_t* out) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i nibble = _mm_set1_epi8(0x0f);
    const __m128i invert = inverted ? nibble : _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        if constexpr (Swap == 3) {
            b = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, 0xb1), 0xb1);   // the half-words of each word swapped
            b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));  // the bytes of each half-word
        }
        const __m128i high = _mm_xor_si128(_mm_and_si128(_mm_srli_epi16(b, 4), nibble), invert);
        const __m128i low = _mm_xor_si128(_mm_and_si128(b, nibble), invert);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, low));
    }
#endif
    const PixelPairs& pairs = kPixelPairs[inverted];
    for (; i < bytes; ++i) std::memcpy(out + 2 * i, pairs[line[i ^ Swap]].data(), 2);
}

}  // namespace

LcdController::LcdController(Bus& bus, Timing& timing, AddressSpace& memory)
    : bus_(bus), timing_(timing), memory_(memory) {
    frameEvent_.name = "LCD frame";
    frameEvent_.callback = [this](VirtualTime) { frameDone(); };
    reset();
}

void LcdController::reset() {
    writeLcdcon1(0);
    lineval_ = hozval_ = lineblank_ = 0;
    selfRefresh_ = false;
    modesel_ = lcdbank_ = lcdbaseu_ = 0;
    bswp_ = false;
    mval_ = lcdbasel_ = 0;
    offsize_ = pagewidth_ = 0;
    redlut_ = greenlut_ = bluelut_ = 0;
    dithmode_ = 0;
    std::copy(std::begin(kDutyResets), std::end(kDutyResets), dutyPatterns_.begin());
}

// ---- register I/O ----

std::uint32_t LcdController::lcdcon1() const {
    return lineCount() << 22 | clkval_ << 12 | wlh_ << 10 | wdly_ << 8 | std::uint32_t{mmode_} << 7 | dismode_ << 5 |
           std::uint32_t{invclk_} << 4 | std::uint32_t{invline_} << 3 | std::uint32_t{invframe_} << 2 |
           std::uint32_t{invvd_} << 1 | std::uint32_t{envid_};
}

std::uint32_t LcdController::read(std::uint32_t offset, unsigned size) {
    if (size != 4) bus_.guestError(*this, "register read other than by a word load at " + hex32(kBase + offset));
    return peek(offset);
}

std::uint32_t LcdController::peek(std::uint32_t offset) const {
    offset &= ~3u;
    if (offset >= kSize) return 0;
    switch (offset) {
        case LCDCON1: return lcdcon1();
        case LCDCON2: return lineblank_ << 21 | hozval_ << 10 | lineval_;
        case LCDSADDR1: return modesel_ << 27 | lcdbank_ << 21 | lcdbaseu_;
        case LCDSADDR2: return std::uint32_t{bswp_} << 29 | mval_ << 21 | lcdbasel_;
        case LCDSADDR3: return offsize_ << 9 | pagewidth_;
        case REDLUT: return redlut_;
        case GREENLUT: return greenlut_;
        case BLUELUT: return bluelut_;
        case LCDCON3: return std::uint32_t{selfRefresh_};
        case DITHMODE: return dithmode_;
        default: return dutyPatterns_[(offset - DP1_2) / 4];
    }
}

void LcdController::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (size != 4) bus_.guestError(*this, "register written other than by a word store at " + hex32(kBase + offset));
    offset &= ~3u;
    switch (offset) {
        case LCDCON1: writeLcdcon1(value); break;
        case LCDCON2:
            lineval_ = value & 0x3ff;
            hozval_ = (value >> 10) & 0x7ff;
            lineblank_ = (value >> 21) & 0x7ff;
            break;
        case LCDSADDR1:
            modesel_ = (value >> 27) & 3;
            lcdbank_ = (value >> 21) & 0x3f;
            lcdbaseu_ = value & kBaseMask;
            break;
        case LCDSADDR2:
            bswp_ = (value >> 29) & 1;
            mval_ = (value >> 21) & 0xff;
            lcdbasel_ = value & kBaseMask;
            break;
        case LCDSADDR3:
            offsize_ = (value >> 9) & 0x7ff;
            pagewidth_ = value & 0x1ff;
            break;
        case REDLUT: redlut_ = value; break;
        case GREENLUT: greenlut_ = value; break;
        case BLUELUT: bluelut_ = value & 0xffff; break;
        case LCDCON3: selfRefresh_ = value & 1; break;
        case DITHMODE: dithmode_ = value & kDithmodeMask; break;
        default: {
            std::uint32_t i = (offset - DP1_2) / 4;
            dutyPatterns_[i] = value & kDutyMasks[i];
            break;
        }
    }
    if (envid_) checkSetup();
}

void LcdController::writeLcdcon1(std::uint32_t value) {
    bool wasOn = envid_;
    envid_ = value & 1;
    invvd_ = (value >> 1) & 1;
    invframe_ = (value >> 2) & 1;
    invline_ = (value >> 3) & 1;
    invclk_ = (value >> 4) & 1;
    dismode_ = (value >> 5) & 3;
    mmode_ = (value >> 7) & 1;
    wdly_ = (value >> 8) & 3;
    wlh_ = (value >> 10) & 3;
    clkval_ = (value >> 12) & 0x3ff;
    if (envid_ && !wasOn) startScanning();
    if (!envid_ && wasOn) {
        timing_.cancel(frameEvent_);
        blank();
        notify();
    }
}

// Logs, while the display is on, the settings under which the panel does not
// show what the model draws.
void LcdController::checkSetup() {
    if (dismode_ != kDismode4BitSingle)
        bus_.unimplemented(*this, "display mode (DISMODE) " + std::to_string(dismode_) +
                                      ": only 4-bit single scan, the board's panel, is drawn");
    if (modesel_ != kModesel16Gray)
        bus_.unimplemented(*this, "MODESEL " + std::to_string(modesel_) + ": only 16 grays are drawn");
    if (invclk_ || invline_ || invframe_) bus_.unimplemented(*this, "inverted VCLK, VLINE or VFRAME");
    if (selfRefresh_) bus_.unimplemented(*this, "self-refresh mode (LCDCON3)");
    if (clkval_ < kMinClkval) bus_.guestError(*this, "CLKVAL below 2; timed as 2");
    if (pagewidth_ == 0) bus_.guestError(*this, "PAGEWIDTH 0: nothing to fetch");
    std::uint32_t end = (lcdbaseu_ + (pagewidth_ + offsize_) * (lineval_ + 1)) & kBaseMask;
    if (lcdbasel_ != end)
        bus_.guestError(*this, "LCDBASEL " + hex32(lcdbasel_) + " is not the frame's end " + hex32(end) +
                                   " (LCDBASEU + (PAGEWIDTH + OFFSIZE) * (LINEVAL + 1))");
    if (!memory_.memory(lcdbank_ << 22, kBankSize))
        bus_.unimplemented(*this, "frame buffer outside RAM (bank " + hex32(lcdbank_ << 22) + ")");
}

// ---- timing and scanning ----

std::uint64_t LcdController::lineCycles() const {
    std::uint64_t vclkCycles = 2 * std::max<std::uint64_t>(clkval_, kMinClkval);
    return (hozval_ + 1) * vclkCycles + 4 * (wlh_ + 1) + 4 * (wdly_ + 1) + 8 * std::uint64_t{lineblank_};
}

VirtualTime LcdController::framePeriod() const { return cyclesToTime(lineCycles() * (lineval_ + 1), timing_.mclk()); }

std::uint32_t LcdController::lineCount() const {
    if (!envid_) return 0;
    VirtualTime line = cyclesToTime(lineCycles(), timing_.mclk());
    std::uint64_t done = (timing_.now() - frameStart_) / line;
    return lineval_ - static_cast<std::uint32_t>(std::min<std::uint64_t>(done, lineval_));
}

void LcdController::startScanning() {
    checkSetup();
    frameStart_ = timing_.now();
    timing_.scheduleAt(frameEvent_, frameStart_ + framePeriod());
}

void LcdController::frameDone() {
    // The next frame runs from the nominal end of this one, so the rate does
    // not drift with how late the event is served.
    lastFrameTime_ = frameEvent_.when;
    frameStart_ = lastFrameTime_;
    timing_.scheduleAt(frameEvent_, frameStart_ + framePeriod());
    scan();
    ++frames_;
    notify();
}

bool LcdController::drawable() const {
    return dismode_ == kDismode4BitSingle && modesel_ == kModesel16Gray && pagewidth_ != 0;
}

void LcdController::blank() {
    scanned_.clear();
    std::uint8_t ink = 0;
    for (std::uint8_t code : image_) ink |= code;
    if (ink == 0) return;
    image_.fill(0);
    ++imageChanges_;
}

LcdController::FrameLayout LcdController::layout() const {
    FrameLayout f;
    f.start = lcdbaseu_ << 1;
    f.fetchBytes = pagewidth_ * 2;
    f.stride = (pagewidth_ + offsize_) * 2;
    f.lineBytes = (hozval_ + 1) * 2;  // four pixels per VCLK, two per byte
    f.lines = std::min<std::uint32_t>(lineval_ + 1, kHeight);
    f.shownBytes = std::min<std::uint32_t>(f.lineBytes, kWidth / 2);
    return f;
}

// Reads one frame from RAM as the controller's DMA and output stage would.
void LcdController::scan() {
    if (pinsRouted_ && !pinsRouted_()) {
        bus_.guestError(*this, "frame scanned while its pins are not " + pinsName_ + ": the panel shows nothing");
        return blank();
    }
    const std::uint8_t* bank = drawable() ? memory_.memory(lcdbank_ << 22, kBankSize) : nullptr;
    if (!bank) return blank();

    // A frame of lines that follow one another in the bank is compared with
    // the bytes the last picture was made of: the same bytes under the same
    // settings make the same picture, which is then not decoded again, and
    // in a changed one only the lines that changed are.
    const FrameLayout f = layout();
    const std::uint32_t length = f.lines * f.lineBytes;
    const bool contiguous = f.stride == f.fetchBytes && f.fetchBytes == f.lineBytes && f.start + length <= kBankSize;
    const bool wordLines = contiguous && f.start % 4 == 0 && f.lineBytes % 4 == 0;
    const std::uint32_t settings[] = {lcdbank_, f.start, f.lines, f.lineBytes, bswp_, invvd_};
    const std::uint8_t* raw = bank + f.start;
    if (contiguous && !scanned_.empty() && std::equal(std::begin(settings), std::end(settings), scannedSettings_)) {
        if (std::equal(raw, raw + length, scanned_.begin(), scanned_.end())) return;
        if (wordLines) return decodeChangedLines(raw, f);
    }

    // Decoded whole, and compared with the picture before.
    previous_ = image_;
    image_.fill(0);
    scanned_.clear();
    if (contiguous) {
        scanned_.assign(raw, raw + length);
        std::copy(std::begin(settings), std::end(settings), scannedSettings_);
    }
    if (wordLines) {
        for (std::uint32_t y = 0; y < f.lines; ++y) decodeLine(raw + y * f.lineBytes, y, f.shownBytes);
    } else {
        decodeFetched(bank, f);
    }
    if (image_ != previous_) ++imageChanges_;
}

// A frame whose lines are fetched with gaps between them, or from an
// address that is not a word's, decoded byte by byte.
void LcdController::decodeFetched(const std::uint8_t* bank, const FrameLayout& f) {
    const std::uint32_t swap = bswp_ ? 0 : 3;  // byte order within each fetched word
    const PixelPairs& pairs = kPixelPairs[invvd_];
    std::uint32_t rowAddress = f.start;  // offset in the bank
    std::uint32_t column = 0;
    for (std::uint32_t y = 0; y < f.lines; ++y) {
        std::uint8_t* out = &image_[y * kWidth];
        for (std::uint32_t i = 0; i < f.lineBytes; ++i) {
            if (i < f.shownBytes)
                std::memcpy(out + 2 * i, pairs[bank[((rowAddress + column) ^ swap) & kBankMask]].data(), 2);
            if (++column == f.fetchBytes) {
                column = 0;
                rowAddress += f.stride;
            }
        }
    }
}

// The lines of a frame of whole-word lines that differ from the bytes kept
// of the last one, decoded and kept anew.  The picture changes where the
// shown bytes of a line do (every byte value has its own two pixels).
void LcdController::decodeChangedLines(const std::uint8_t* raw, const FrameLayout& f) {
    bool changed = false;
    for (std::uint32_t y = 0; y < f.lines; ++y) {
        const std::uint8_t* line = raw + y * f.lineBytes;
        std::uint8_t* kept = scanned_.data() + y * f.lineBytes;
        if (std::equal(line, line + f.lineBytes, kept)) continue;
        changed = changed || !std::equal(line, line + f.shownBytes, kept);
        std::copy(line, line + f.lineBytes, kept);
        decodeLine(line, y, f.shownBytes);
    }
    if (changed) ++imageChanges_;
}

// The first `shownBytes` bytes of a line of whole words into row `y`.
void LcdController::decodeLine(const std::uint8_t* line, std::uint32_t y, std::uint32_t shownBytes) {
    std::uint8_t* out = &image_[y * kWidth];
    if (bswp_) {
        decodeWords<0>(line, shownBytes, invvd_, out);
    } else {
        decodeWords<3>(line, shownBytes, invvd_, out);
    }
}

void LcdController::notify() {
    for (const auto& listener : listeners_) listener(image_);
}

}  // namespace emu
