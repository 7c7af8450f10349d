/*
 * Paints the board in software into a buffer of 32-bit pixels, and works out which part of it a
 * mouse position falls on. BoardLayout turns the LCD's scale into rectangles once; hit() and
 * drawBoard() both read them, so what is drawn and what can be clicked stay in step. drawBoard()
 * repaints the whole canvas from a BoardPicture, back to front, because later shapes cover earlier
 * ones. Solid shapes and text come down to Canvas::fill, while the LCD's pixels are written
 * straight into the buffer.
 */
#include "board_view.h"

#include <algorithm>

#include "font.h"

namespace sim {

namespace {

// Colours are 0xAARRGGBB with the top byte at 0xff; mix() and the LCD drawing set the same opaque
// byte.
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

// Window pixels, which the LCD's scale does not touch. Four keys and three gaps take 4 * 50 + 3 *
// 8 = 224 of the panel's 232.
constexpr int kMargin = 12;
constexpr int kPanelWidth = 232;
constexpr int kKeyWidth = 50, kKeyHeight = 40, kKeyGap = 8;
constexpr int kStatusHeight = 20;

// The two weights add up to 255, so a channel cannot leave 0 to 255: alpha 0 keeps `under`, 255
// gives `over`, and black at 200 over a channel of 255 leaves 55.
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
    // The 18 is the 10 pixel margin plus the thickness, so x1 is the left edge of the right
    // column: in a digit 64 wide the columns start at 10 and 46.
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
    // A segment lights when its latch bit is 0: 0xff is a blank digit, 0x00 lights all eight.
    for (int bit = 0; bit < 8; ++bit) c.fill(segs[bit], (latch >> bit) & 1 ? kSegmentOff : kSegmentOn);
}

void drawLed(Canvas& c, const Rect& r, bool lit, const char* label) {
    c.fill(r, lit ? kLedOn : kLedOff);
    c.frame(r, 1, kKeyEdge);
    // A label wider than the LED makes the offset negative, so it hangs over on both sides and
    // stays centred.
    c.text(r.x + (r.w - Canvas::textWidth(label)) / 2, r.y + r.h + 4, label, kSilk);
}

void drawKey(Canvas& c, const Rect& r, bool down, const std::string& label, int size) {
    c.fill(r, down ? kKeyDown : kKeyUp);
    c.frame(r, 2, kKeyEdge);
    centredText(c, r, label, kInk, size);
}

}  // namespace

// The right and bottom edges are exclusive, and the part beyond the canvas is cut off: x = -4 with
// w = 10 paints columns 0 to 5.
void Canvas::fill(const Rect& r, std::uint32_t argb) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
    for (int y = y0; y < y1; ++y) std::fill(&pixels_[y * width_ + x0], &pixels_[y * width_ + x1], argb);
}

void Canvas::frame(const Rect& r, int t, std::uint32_t argb) {
    fill({r.x, r.y, r.w, t}, argb);
    fill({r.x, r.y + r.h - t, r.w, t}, argb);
    fill({r.x, r.y, t, r.h}, argb);
    fill({r.x + r.w - t, r.y, t, r.h}, argb);
}

// Blends with the pixels already there, so it must come after whatever it dims, and a second call
// dims that further.
void Canvas::shade(const Rect& r, std::uint32_t argb, int alpha) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels_[y * width_ + x] = mix(pixels_[y * width_ + x], argb, alpha);
}

// One column is taken off after the last character, before scaling, so at size 2 the width is two
// pixels less than the full advances.
int Canvas::textWidth(const std::string& s, int size) {
    return s.empty() ? 0 : (static_cast<int>(s.size()) * kGlyphAdvance - 1) * size;
}

void Canvas::text(int x, int y, const std::string& s, std::uint32_t argb, int size) {
    for (char ch : s) {
        // The highest of a row's kGlyphWidth bits is the leftmost column. Clear bits paint
        // nothing, so the background shows through.
        const auto& rows = glyph(ch);
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if ((rows[row] >> (kGlyphWidth - 1 - col)) & 1)
                    fill({x + col * size, y + row * size, size, size}, argb);
        x += kGlyphAdvance * size;
    }
}

// Shifts rather than a memory copy fix the byte order whatever the host's: 0xff1d4a2c becomes 1d,
// 4a, 2c.
std::vector<std::uint8_t> Canvas::rgb() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 3);
    for (std::uint32_t p : pixels_) {
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p));
    }
    return out;
}

BoardLayout::BoardLayout(int scale) : scale_(scale) {
    lcd_ = {kMargin + 8, kMargin + 8, emu::LcdFrame::kWidth * scale, emu::LcdFrame::kHeight * scale};
    // The 8 is the bezel that drawBoard() paints around the LCD; the two have to change together.
    const int px = lcd_.x + lcd_.w + 8 + 2 * kMargin;  // the panel's left edge
    digit_ = {px + 8, kMargin, 64, 100};
    leftLed_ = {px + 112, kMargin + 30, 24, 24};
    rightLed_ = {px + 168, kMargin + 30, 24, 24};
    const int keysTop = digit_.y + digit_.h + 24;
    // Codes run along the rows: code 6 is column 2, row 1, so 116 right of the panel's edge and 48
    // below keysTop.
    for (int code = 0; code < 16; ++code)
        keys_[code] = {px + (code % 4) * (kKeyWidth + kKeyGap), keysTop + (code / 4) * (kKeyHeight + kKeyGap),
                       kKeyWidth, kKeyHeight};
    const int buttonsTop = keysTop + 4 * kKeyHeight + 3 * kKeyGap + 24;
    leftButton_ = {px, buttonsTop, 100, 40};
    rightButton_ = {px + kPanelWidth - 108, buttonsTop, 100, 40};
    // The taller side decides. The panel's side comes to 344 + 54 = 398, so the content is 410
    // high until the LCD's bottom edge passes 390.
    const int contentHeight = std::max(lcd_.y + lcd_.h + 8, buttonsTop + 40 + 14) + kMargin;
    width_ = px + kPanelWidth + kMargin;
    height_ = contentHeight + kStatusHeight;
    status_ = {0, contentHeight, width_, kStatusHeight};
}

BoardLayout::Hit BoardLayout::hit(int x, int y) const {
    Hit h;
    if (lcd_.contains(x, y)) {
        h.kind = Hit::Kind::Lcd;
        // The half takes the middle of the window pixel: at scale 2 the first two pixels give 0.25
        // and 0.75, both inside LCD pixel 0.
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
        h.right = rightButton_.contains(x, y);
    }
    return h;
}

const std::vector<std::string>& helpLines() {
    static const std::vector<std::string> lines = {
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
    return lines;
}

void drawBoard(Canvas& c, const BoardLayout& l, const BoardPicture& p) {
    c.fill({0, 0, c.width(), c.height()}, kBoardGreen);
    const Rect lcd = l.lcd();
    c.fill({lcd.x - 8, lcd.y - 8, lcd.w + 16, lcd.h + 16}, kBezel);
    // Without a frame the LCD's area keeps the bezel's colour.
    if (p.frame) {
        const int s = l.scale();
        for (int y = 0; y < emu::LcdFrame::kHeight; ++y) {
            for (int sy = 0; sy < s; ++sy) {
                // These writes are not clipped, so the canvas must be at least as large as the
                // layout.
                std::uint32_t* row = c.data() + static_cast<std::size_t>(lcd.y + y * s + sy) * c.width() + lcd.x;
                for (int x = 0; x < emu::LcdFrame::kWidth; ++x) {
                    std::uint32_t g = emu::grayLevel(p.frame->at(x, y));
                    std::fill(row + x * s, row + x * s + s, 0xff000000 | g << 16 | g << 8 | g);
                }
            }
        }
    }
    drawDigit(c, l.digit(), p.segments);
    drawLed(c, l.led(false), p.leftLed, "LED L");
    drawLed(c, l.led(true), p.rightLed, "LED R");
    for (int code = 0; code < 16; ++code)
        drawKey(c, l.key(code), p.keys[code], std::string(1, "0123456789ABCDEF"[code]), 3);
    drawKey(c, l.button(false), p.leftButton, "LEFT", 2);
    drawKey(c, l.button(true), p.rightButton, "RIGHT", 2);
    c.fill(l.status(), kStatusBack);
    c.text(8, l.status().y + (l.status().h - kGlyphHeight) / 2, p.status, kSilk);
    if (p.help) {
        const auto& lines = helpLines();
        const int lineHeight = 14;
        // The box grows with the text: 12 lines give 12 * 14 + 24 = 192 pixels.
        Rect box{lcd.x + 16, lcd.y + 16, lcd.w - 32, static_cast<int>(lines.size()) * lineHeight + 24};
        c.shade(box, 0xff000000, 200);
        for (std::size_t i = 0; i < lines.size(); ++i)
            c.text(box.x + 12, box.y + 12 + static_cast<int>(i) * lineHeight, lines[i], kSilk);
    }
}

}  // namespace sim
