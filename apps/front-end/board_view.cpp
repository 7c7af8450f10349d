/*
 * Draws the board as filled rectangles, glyphs and widened LCD rows in a canvas of ARGB pixels.
 * BoardLayout computes the rectangles once from the scale, and both the drawing and the mouse's
 * hit test read them, so a part is hit where it is drawn. boardPicture() gathers the state to
 * show; drawBoard() paints all of it, and BoardPainter paints it once and then just the
 * differences. For that the painter keeps a copy of the last frame and of the other values, which
 * must match what the canvas holds.
 */
#include "board_view.h"

#include <algorithm>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "font.h"

namespace sim {

namespace {

// Colours are 0xAARRGGBB with an opaque alpha, the layout that mix() and the LCD rows produce too.
constexpr std::uint32_t kBoardGreen = 0xff1d4a2c;
constexpr std::uint32_t kSilk = 0xffe8e8d8;
constexpr std::uint32_t kBezel = 0xff101010;
constexpr std::uint32_t kKeyUp = 0xffd4d4cc;
constexpr std::uint32_t kKeyDown = 0xff8c8c84;
constexpr std::uint32_t kKeyEdge = 0xff505050;
constexpr std::uint32_t kInk = 0xff101010;
constexpr std::uint32_t kLedOn = 0xffff3a2a;
constexpr std::uint32_t kLedOff = 0xff4a1814;
constexpr std::uint32_t kSegmentOn = 0xffff3020;
constexpr std::uint32_t kSegmentOff = 0xff341210;
constexpr std::uint32_t kStatusBack = 0xff0c2416;

constexpr int kMargin = 12;
// Four keys and their three gaps take 4 × 50 + 3 × 8 = 224 of these pixels.
constexpr int kPanelWidth = 232;
constexpr int kKeyWidth = 50, kKeyHeight = 40, kKeyGap = 8;
constexpr int kStatusHeight = 20;

// Weighs the three colour bytes one by one: alpha 0 keeps `under`, 255 gives `over`. Black at
// alpha 200 over a byte of 255 leaves 255 × 55 / 255 = 55. The result is opaque whatever the
// inputs' alpha.
std::uint32_t mix(std::uint32_t under, std::uint32_t over, int alpha) {
    std::uint32_t out = 0xff000000;
    for (int shift = 0; shift < 24; shift += 8) {
        int a = (under >> shift) & 0xff, b = (over >> shift) & 0xff;
        out |= static_cast<std::uint32_t>((a * (255 - alpha) + b * alpha) / 255) << shift;
    }
    return out;
}

void centredText(Canvas& c, const Rect& r, const std::string& s, std::uint32_t argb, int size) {
    c.text(r.x + (r.w - Canvas::textWidth(s, size)) / 2, r.y + (r.h - kGlyphHeight * size) / 2, s, argb, size);
}

// Segments of the digit, by latch bit: 7 top, 6 upper right, 5 lower right,
// 4 decimal point, 3 bottom, 2 lower left, 1 middle, 0 upper left.
void drawDigit(Canvas& c, const Rect& r, std::uint8_t latch) {
    c.fill(r, kBezel);
    const int t = 8;                               // segment thickness
    // In the layout's 64 × 100 box the left column starts 10 pixels in and the right one 46, which
    // leaves 28 pixels between them for the horizontal bars.
    const int x0 = r.x + 10, x1 = r.x + r.w - 18;  // inner columns
    const int y0 = r.y + 10, ym = r.y + r.h / 2, y1 = r.y + r.h - 10;
    const Rect segs[8] = {
        {x0, y0, t, ym - y0},                  // 0 upper left
        {x0 + t, ym - t / 2, x1 - x0 - t, t},  // 1 middle
        {x0, ym, t, y1 - ym},                  // 2 lower left
        {x0 + t, y1 - t, x1 - x0 - t, t},      // 3 bottom
        {x1 + 4, y1 - t, t, t},                // 4 decimal point
        {x1, ym, t, y1 - ym},                  // 5 lower right
        {x1, y0, t, ym - y0},                  // 6 upper right
        {x0 + t, y0, x1 - x0 - t, t},          // 7 top
    };
    // A 0 bit lights its segment. Latch 0x9f has bits 5 and 6 clear, so the two right segments
    // light and show a 1; 0xff is dark.
    for (int bit = 0; bit < 8; ++bit) c.fill(segs[bit], (latch >> bit) & 1 ? kSegmentOff : kSegmentOn);
}

void drawLed(Canvas& c, const Rect& r, bool lit) {
    c.fill(r, lit ? kLedOn : kLedOff);
    c.frame(r, 1, kKeyEdge);
}

// The label lies below the LED's own rectangle, so a change of the LED neither erases it nor needs
// it drawn again.
void drawLedLabel(Canvas& c, const Rect& r, const char* label) {
    c.text(r.x + (r.w - Canvas::textWidth(label)) / 2, r.y + r.h + 4, label, kSilk);
}

void drawKey(Canvas& c, const Rect& r, bool down, const std::string& label, int size) {
    // The fill covers the whole key, old label included, so a key can be redrawn in place without
    // clearing it first.
    c.fill(r, down ? kKeyDown : kKeyUp);
    c.frame(r, 2, kKeyEdge);
    centredText(c, r, label, kInk, size);
}

// The code indexes the sixteen characters directly and must be 0 to 15.
std::string keyLabel(int code) { return std::string(1, "0123456789ABCDEF"[code]); }

#if defined(__SSE2__)
// Four pixels in `Scale` rows `stride` pixels apart, each pixel `Scale`
// times side by side.  `Stream`: past the caches, for a destination
// aligned to 16 bytes; the window's picture is megabytes that the next
// pass, after the emulator's run, no longer finds in the cache, so that
// stores through the cache would first read each line of it.
template <int Scale, bool Stream>
void storeSquares(std::uint32_t* at, std::ptrdiff_t stride, __m128i four) {
    auto store = [](std::uint32_t* to, __m128i v) {
        if constexpr (Stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    };
    // `stride` counts pixels, not bytes, as `at` is a pixel pointer.
    for (int sy = 0; sy < Scale; ++sy, at += stride) {
        if constexpr (Scale == 1) {
            store(at, four);
        } else if constexpr (Scale == 2) {
            // Pixels A B C D become A A B B here and C C D D in the next store.
            store(at, _mm_unpacklo_epi32(four, four));
            store(at + 4, _mm_unpackhi_epi32(four, four));
        } else {
            // Larger squares are not whole vectors per pixel, so each pixel is taken out and
            // repeated. `Stream` has no effect on this branch.
            alignas(16) std::uint32_t pixels[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(pixels), four);
            for (int i = 0; i < 4; ++i) std::fill_n(at + i * Scale, Scale, pixels[i]);
        }
    }
}

// One LCD row as squares of `Scale` × `Scale` pixels, sixteen codes at a
// time: a code's gray 255 − 17 × code is the byte that holds the code in
// both nibbles, inverted, which byte unpacks spread over a pixel's three
// colour bytes beside an opaque alpha.
template <int Scale, bool Stream>
void widenLcdRow(std::uint32_t* row, std::ptrdiff_t stride, const std::uint8_t* codes) {
    // The loop below takes sixteen codes a step and has no tail for a remainder; another width
    // would make it read and write past the row.
    static_assert(emu::LcdFrame::kWidth % 16 == 0);
    const __m128i nibble = _mm_set1_epi8(0x0f), ones = _mm_set1_epi8(-1);
    for (int x = 0; x < emu::LcdFrame::kWidth; x += 16) {
        // The shift below works on 16-bit lanes, so the upper nibbles are cleared first; otherwise
        // bits of one byte would move into its neighbour.
        const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + x)), nibble);
        // Code 3 becomes 0x33, and inverted 0xcc, which is 204 = 255 − 17 × 3.
        const __m128i gray = _mm_xor_si128(_mm_or_si128(c, _mm_slli_epi16(c, 4)), ones);
        // g holds each gray twice and ga holds it beside 0xff. Interleaved as 16-bit units they
        // give the bytes gray, gray, gray, 0xff, which a little-endian load reads as 0xffgggggg.
        const __m128i g[2] = {_mm_unpacklo_epi8(gray, gray), _mm_unpackhi_epi8(gray, gray)};
        const __m128i ga[2] = {_mm_unpacklo_epi8(gray, ones), _mm_unpackhi_epi8(gray, ones)};
        // Each half holds eight pixels, stored as two groups of four, and a group is 4 × Scale
        // canvas pixels wide.
        for (int half = 0; half < 2; ++half) {
            std::uint32_t* at = row + (x + 8 * half) * Scale;
            storeSquares<Scale, Stream>(at, stride, _mm_unpacklo_epi16(g[half], ga[half]));
            storeSquares<Scale, Stream>(at + 4 * Scale, stride, _mm_unpackhi_epi16(g[half], ga[half]));
        }
    }
}
#else
// The panel's 16 gray codes as the window's pixels.
constexpr std::array<std::uint32_t, 16> kLcdPalette = [] {
    std::array<std::uint32_t, 16> palette{};
    for (std::uint8_t code = 0; code < 16; ++code) {
        const std::uint32_t g = emu::grayLevel(code);
        // The same gray goes into red, green and blue, under an opaque alpha.
        palette[code] = 0xff000000 | g << 16 | g << 8 | g;
    }
    return palette;
}();

// One LCD row as squares of `Scale` × `Scale` pixels (the scale a
// constant, so that the compiler unrolls the pixel's copies).
template <int Scale, bool>
void widenLcdRow(std::uint32_t* row, std::ptrdiff_t stride, const std::uint8_t* codes) {
    for (int x = 0; x < emu::LcdFrame::kWidth; ++x) {
        const std::uint32_t argb = kLcdPalette[codes[x] & 0xf];
        for (int i = 0; i < Scale; ++i) row[x * Scale + i] = argb;
    }
    // The first canvas row is now complete, so the other Scale − 1 rows are plain copies of it; at
    // scale 1 there are none.
    for (int sy = 1; sy < Scale; ++sy) std::copy_n(row, emu::LcdFrame::kWidth * Scale, row + sy * stride);
}
#endif

using WidenLcdRow = void (*)(std::uint32_t*, std::ptrdiff_t, const std::uint8_t*);
// The empty entry 0 lets the scale itself be the index, so a scale outside 1 to 8 must not reach
// this table.
template <bool Stream>
constexpr WidenLcdRow kWidenLcdRow[] = {nullptr,
                                        widenLcdRow<1, Stream>,
                                        widenLcdRow<2, Stream>,
                                        widenLcdRow<3, Stream>,
                                        widenLcdRow<4, Stream>,
                                        widenLcdRow<5, Stream>,
                                        widenLcdRow<6, Stream>,
                                        widenLcdRow<7, Stream>,
                                        widenLcdRow<8, Stream>};

// Rows `first` to `last` of the frame, each LCD pixel a square of the
// layout's scale (1 to 8); without a frame the screen is the bezel's black.
// Rows the canvas already shows as `drawn` has them are left as they are.
void drawLcdRows(Canvas& c, const BoardLayout& l, const emu::LcdFrame* frame, int first, int last,
                 const emu::LcdFrame* drawn = nullptr) {
    const Rect lcd = l.lcd();
    const int s = l.scale();
    // `last` is included: rows 10 to 12 at scale 2 fill 3 × 2 = 6 canvas rows.
    if (!frame) return c.fill({lcd.x, lcd.y + first * s, lcd.w, (last - first + 1) * s}, kBezel);
    std::uint32_t* topLeft = c.data() + static_cast<std::size_t>(lcd.y) * c.width() + lcd.x;
    // Scales 1 and 2 store whole vectors, at the rows' start.
    const bool aligned = s <= 2 && reinterpret_cast<std::uintptr_t>(topLeft) % 16 == 0 && c.width() % 4 == 0;
    // A canvas width divisible by 4 makes a row a multiple of 16 bytes, so an aligned top left
    // corner means that all the rows start aligned. Streaming stores fault on other addresses,
    // hence the choice between the two tables.
    const WidenLcdRow widen = aligned ? kWidenLcdRow<true>[s] : kWidenLcdRow<false>[s];
    constexpr int w = emu::LcdFrame::kWidth;
    for (int y = first; y <= last; ++y) {
        const std::uint8_t* codes = &frame->codes[static_cast<std::size_t>(y) * w];
        if (drawn && std::equal(codes, codes + w, &drawn->codes[static_cast<std::size_t>(y) * w])) continue;
        widen(topLeft + static_cast<std::size_t>(y * s) * c.width(), c.width(), codes);
    }
#if defined(__SSE2__)
    if (aligned) _mm_sfence();  // the streamed pixels in memory before the window shows them
#endif
}

void drawStatus(Canvas& c, const BoardLayout& l, const std::string& status) {
    // The text draws just its set pixels, so the old line has to be painted over first.
    c.fill(l.status(), kStatusBack);
    c.text(8, l.status().y + (l.status().h - kGlyphHeight) / 2, status, kSilk);
}

void drawHelp(Canvas& c, const BoardLayout& l, bool canQuit) {
    const Rect lcd = l.lcd();
    const auto& lines = helpLines(canQuit);
    const int lineHeight = 14;
    // The box has to stay within the LCD, because when the help closes updateLcd() repaints
    // nothing but the LCD's rows. The twelve lines make it 12 × 14 + 24 = 192 pixels high.
    Rect box{lcd.x + 16, lcd.y + 16, lcd.w - 32, static_cast<int>(lines.size()) * lineHeight + 24};
    // Shading darkens what is already there, so drawing the help twice without repainting the LCD
    // between would make the box darker.
    c.shade(box, 0xff000000, 200);
    for (std::size_t i = 0; i < lines.size(); ++i)
        c.text(box.x + 12, box.y + 12 + static_cast<int>(i) * lineHeight, lines[i], kSilk);
}

// The first and last rows in which two frames differ; none when equal.
std::optional<std::pair<int, int>> changedRows(const emu::LcdFrame& a, const emu::LcdFrame& b) {
    constexpr int w = emu::LcdFrame::kWidth;
    auto same = [&](int y) { return std::equal(&a.codes[y * w], &a.codes[y * w] + w, &b.codes[y * w]); };
    // Searches from the top, then from the bottom. Rows between the two may be equal: if rows 10
    // and 50 alone differ, the result is 10 and 50.
    int first = 0, last = emu::LcdFrame::kHeight - 1;
    while (first <= last && same(first)) ++first;
    // Past this point row `first` is known to differ, which is what stops the upward search
    // without a bound of its own.
    if (first > last) return std::nullopt;
    while (same(last)) --last;
    return std::pair{first, last};
}

}  // namespace

void Canvas::fill(const Rect& r, std::uint32_t argb) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
    for (int y = y0; y < y1; ++y) std::fill(pixels_ + y * width_ + x0, pixels_ + y * width_ + x1, argb);
}

// The four bars lie inside r, so a part with a frame still changes no pixel outside its own
// rectangle.
void Canvas::frame(const Rect& r, int t, std::uint32_t argb) {
    fill({r.x, r.y, r.w, t}, argb);
    fill({r.x, r.y + r.h - t, r.w, t}, argb);
    fill({r.x, r.y, t, r.h}, argb);
    fill({r.x + r.w - t, r.y, t, r.h}, argb);
}

// Reads each pixel back and mixes into it, so unlike fill() the result depends on what was drawn
// before. The bounds cut the area to the canvas.
void Canvas::shade(const Rect& r, std::uint32_t argb, int alpha) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels_[y * width_ + x] = mix(pixels_[y * width_ + x], argb, alpha);
}

int Canvas::textWidth(const std::string& s, int size) {
    // Counts characters, not bytes, as a character such as the hints' dot takes several bytes in
    // UTF-8.
    const std::size_t glyphs = codePoints(s).size();
    // The last glyph's blank column is left out, so that centred text is not shifted to the left.
    return glyphs == 0 ? 0 : (static_cast<int>(glyphs) * kGlyphAdvance - 1) * size;
}

void Canvas::text(int x, int y, const std::string& s, std::uint32_t argb, int size) {
    for (char32_t ch : codePoints(s)) {
        const auto& rows = glyph(ch);
        // A glyph row keeps its leftmost pixel in the highest bit: with five columns, column 0 is
        // bit 4. Clear bits draw nothing and let the background show.
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if ((rows[row] >> (kGlyphWidth - 1 - col)) & 1)
                    fill({x + col * size, y + row * size, size, size}, argb);
        x += kGlyphAdvance * size;
    }
}

std::vector<std::uint8_t> Canvas::rgb() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels() * 3);
    // The alpha byte is dropped and red comes first: 0xff1d4a2c becomes 1d, 4a, 2c.
    for (const std::uint32_t p : std::span(pixels_, pixels())) {
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
    }
    return out;
}

BoardLayout::BoardLayout(int scale) : scale_(scale) {
    // The extra 8 pixels are the bezel's width, which drawBoard() paints around this rectangle.
    lcd_ = {kMargin + 8, kMargin + 8, emu::LcdFrame::kWidth * scale, emu::LcdFrame::kHeight * scale};
    const int px = lcd_.x + lcd_.w + 8 + 2 * kMargin;  // the panel's left edge
    digit_ = {px + 8, kMargin, 64, 100};
    leftLed_ = {px + 112, kMargin + 30, 24, 24};
    rightLed_ = {px + 168, kMargin + 30, 24, 24};
    const int keysTop = digit_.y + digit_.h + 24;
    // Codes run along the rows: code 6 is column 2 of row 1, 116 pixels right of the panel's edge
    // and 48 below the first row.
    for (int code = 0; code < 16; ++code)
        keys_[code] = {px + (code % 4) * (kKeyWidth + kKeyGap), keysTop + (code / 4) * (kKeyHeight + kKeyGap),
                       kKeyWidth, kKeyHeight};
    const int buttonsTop = keysTop + 4 * kKeyHeight + 3 * kKeyGap + 24;
    leftButton_ = {px, buttonsTop, 100, 40};
    // Ends at px + 224, level with the keypad's right edge.
    rightButton_ = {px + kPanelWidth - 108, buttonsTop, 100, 40};
    // The taller side sets the height. The panel does not grow with the scale and needs 344 + 40 +
    // 14 = 398 pixels, so a small LCD leaves the height to it.
    const int contentHeight = std::max(lcd_.y + lcd_.h + 8, buttonsTop + 40 + 14) + kMargin;
    width_ = px + kPanelWidth + kMargin;
    height_ = contentHeight + kStatusHeight;
    status_ = {0, contentHeight, width_, kStatusHeight};
}

BoardLayout::Hit BoardLayout::hit(int x, int y) const {
    Hit h;
    if (lcd_.contains(x, y)) {
        h.kind = Hit::Kind::Lcd;
        // The half takes the middle of the canvas pixel: at scale 2 the first two columns give
        // 0.25 and 0.75, both inside LCD pixel 0.
        h.x = (x - lcd_.x + 0.5) / scale_;
        h.y = (y - lcd_.y + 0.5) / scale_;
        return h;
    }
    for (int code = 0; code < 16; ++code)
        if (keys_[code].contains(x, y)) {
            h.kind = Hit::Kind::Key;
            h.key = code;
            return h;
        }
    if (leftButton_.contains(x, y) || rightButton_.contains(x, y)) {
        h.kind = Hit::Kind::Button;
        // The buttons do not overlap, so a hit that is not in the right one is in the left. A
        // point on no part returns with kind None.
        h.right = rightButton_.contains(x, y);
    }
    return h;
}

// Both lists are built at the first call and live until the program ends, so the reference
// returned may be kept.
const std::vector<std::string>& helpLines(bool canQuit) {
    static const std::vector<std::string> window = {
        "MOUSE ON THE LCD: TOUCHSCREEN",
        "0-9, A-F: KEYPAD",
        "LEFT / RIGHT ARROW: PUSH BUTTONS",
        "S: SCREENSHOT   SPACE: PAUSE",
        "+ / -: FASTER / SLOWER",
        "H OR F1: THIS HELP   ESC OR Q: QUIT",
        "",
        "MAIN MENU: TOUCH UP OR DOWN TO PAGE,",
        "A PHOTO FOR ITS SETTINGS; A BUTTON STARTS",
        "SETTINGS: TOUCH A FRAME, THEN PRESS A KEY",
        "SLIDESHOW: A BUTTON OPENS THE PAUSE MENU",
        "PAUSE: VOLUME SLIDER, ORDER, SALIR",
    };
    // A web page is left by its browser, not by a key.
    static const std::vector<std::string> page = [] {
        std::vector<std::string> lines = window;
        for (std::string& line : lines)
            if (line.starts_with("H OR F1")) line = "H OR F1: THIS HELP";
        return lines;
    }();
    return canQuit ? window : page;
}

void drawBoard(Canvas& c, const BoardLayout& l, const BoardPicture& p) {
    // Later parts paint over earlier ones: the background, the bezel, the LCD within it, and the
    // help last because it shades the finished LCD.
    c.fill({0, 0, c.width(), c.height()}, kBoardGreen);
    const Rect lcd = l.lcd();
    c.fill({lcd.x - 8, lcd.y - 8, lcd.w + 16, lcd.h + 16}, kBezel);
    drawLcdRows(c, l, p.frame, 0, emu::LcdFrame::kHeight - 1);
    drawDigit(c, l.digit(), p.segments);
    drawLed(c, l.led(false), p.leftLed);
    drawLed(c, l.led(true), p.rightLed);
    drawLedLabel(c, l.led(false), "LED L");
    drawLedLabel(c, l.led(true), "LED R");
    for (int code = 0; code < 16; ++code) drawKey(c, l.key(code), p.keys[code], keyLabel(code), 3);
    drawKey(c, l.button(false), p.leftButton, "LEFT", 2);
    drawKey(c, l.button(true), p.rightButton, "RIGHT", 2);
    drawStatus(c, l, p.status);
    if (p.help) drawHelp(c, l, p.canQuit);
}

std::vector<Rect> BoardPainter::update(const BoardPicture& p) {
    std::vector<Rect> changed;
    // The canvas's content is unknown before the first call, so everything is drawn and the whole
    // canvas reported.
    if (!drawn_) {
        drawBoard(canvas_, layout_, p);
        drawn_.emplace();
        if (p.frame) drawn_->frame = *p.frame;
        changed.push_back({0, 0, canvas_.width(), canvas_.height()});
    } else {
        // Both helpers compare with drawn_->shown, so it must keep the old picture until they are
        // done; replaced earlier, it would hide every change in the panel.
        if (std::optional<Rect> lcd = updateLcd(p)) changed.push_back(*lcd);
        updatePanel(p, changed);
    }
    drawn_->shown = p;
    drawn_->shown.frame = nullptr;  // the frame drawn is drawn_->frame, a copy
    return changed;
}

// The digit, LEDs, buttons, keys and status line that changed, drawn again.
void BoardPainter::updatePanel(const BoardPicture& p, std::vector<Rect>& changed) {
    Canvas& c = canvas_;
    const BoardLayout& l = layout_;
    const BoardPicture& was = drawn_->shown;
    // The rectangle is reported together with the drawing, so a part drawn but not copied to the
    // screen cannot arise here. Each drawing must stay inside its r.
    const auto redraw = [&](bool differs, const Rect& r, const auto& draw) {
        if (!differs) return;
        draw();
        changed.push_back(r);
    };
    redraw(p.segments != was.segments, l.digit(), [&] { drawDigit(c, l.digit(), p.segments); });
    for (bool right : {false, true}) {
        const bool lit = right ? p.rightLed : p.leftLed;
        redraw(lit != (right ? was.rightLed : was.leftLed), l.led(right), [&] { drawLed(c, l.led(right), lit); });
        const bool down = right ? p.rightButton : p.leftButton;
        redraw(down != (right ? was.rightButton : was.leftButton), l.button(right),
               [&] { drawKey(c, l.button(right), down, right ? "RIGHT" : "LEFT", 2); });
    }
    for (int code = 0; code < 16; ++code)
        redraw(p.keys[code] != was.keys[code], l.key(code),
               [&] { drawKey(c, l.key(code), p.keys[code], keyLabel(code), 3); });
    redraw(p.status != was.status, l.status(), [&] { drawStatus(c, l, p.status); });
}

BoardPicture boardPicture(emu::Session& session) {
    emu::S3cev40& b = session.board();
    BoardPicture p;
    // Points at the session's own frame without copying it, so the picture must not outlive the
    // session.
    p.frame = &session.frame();
    // Lets updateLcd() skip comparing the frames while the count stays.
    p.frameVersion = session.frameCount();
    for (int k = 0; k < 16; ++k) p.keys[k] = b.keypad().held(k);
    p.leftButton = b.buttons().held(emu::Button::Left);
    p.rightButton = b.buttons().held(emu::Button::Right);
    p.leftLed = b.leds().left();
    p.rightLed = b.leds().right();
    p.segments = b.segs().latch();
    return p;
}

// The LCD's rows that changed; all of them when the help overlay, drawn
// over the screen, comes, goes or stays over a change.
std::optional<Rect> BoardPainter::updateLcd(const BoardPicture& p) {
    DrawnBoard& d = *drawn_;
    std::optional<std::pair<int, int>> rows;
    if (p.frame && d.frame) {
        // Equal versions leave rows empty without touching the pixels; a missing or new version
        // makes the frames themselves decide.
        if (!p.frameVersion || p.frameVersion != d.shown.frameVersion) rows = changedRows(*p.frame, *d.frame);
    } else if (p.frame || d.frame) {
        // The screen goes from black to a picture or back, so there is nothing to compare row by
        // row.
        rows = std::pair{0, emu::LcdFrame::kHeight - 1};
    }
    if (p.help != d.shown.help || (p.help && rows)) rows = std::pair{0, emu::LcdFrame::kHeight - 1};
    if (!rows) return std::nullopt;
    // Under the help overlay every row is drawn again; else only those of
    // the band that changed.
    const bool overlaid = p.help || d.shown.help;
    // A null last argument forces each row of the band to be drawn. That is needed when the help
    // is or was on the canvas, since the pixels there are then not those of d.frame even where the
    // codes are equal.
    drawLcdRows(canvas_, layout_, p.frame, rows->first, rows->second, overlaid || !d.frame ? nullptr : &*d.frame);
    if (p.help) drawHelp(canvas_, layout_, p.canQuit);
    if (p.frame && d.frame) {
        // Only the rows redrawn differ from the frame drawn before.
        const std::size_t from = static_cast<std::size_t>(rows->first) * emu::LcdFrame::kWidth;
        // One past the last code of the band: rows 10 to 12 copy from 10 × width up to 13 × width.
        const std::size_t to = static_cast<std::size_t>(rows->second + 1) * emu::LcdFrame::kWidth;
        std::copy(p.frame->codes.begin() + from, p.frame->codes.begin() + to, d.frame->codes.begin() + from);
    } else if (p.frame) {
        d.frame = *p.frame;
    } else {
        // With the screen now black, the old copy must go, or the next frame would be compared
        // with pixels the canvas no longer shows.
        d.frame.reset();
    }
    const Rect lcd = layout_.lcd();
    const int s = layout_.scale();
    // In canvas pixels: rows 10 to 12 at scale 2 start 20 below the LCD's top and are 6 high.
    return Rect{lcd.x, lcd.y + rows->first * s, lcd.w, (rows->second - rows->first + 1) * s};
}

}  // namespace sim
