// The picture of the board in the window, drawn by the program into a
// plain ARGB pixel buffer (so that tests and screenshots see exactly what
// the window shows): the LCD at an integer scale in its bezel, beside it
// the seven-segment digit, the two LEDs, the 4 × 4 keypad labelled 0 to F
// (key code 4 × row + column, row 0 at the top) and the two push buttons;
// a status line along the bottom; the help overlay on request.
//
// drawBoard draws the whole picture; a BoardPainter keeps a canvas up to
// date by drawing only the parts that changed since it last drew, and says
// which rectangles those are, so that the window copies only them to the
// screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/session.h"

namespace sim {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// ARGB pixels, row after row, in a buffer of its own or in memory it is
// given (a window surface of that layout, so that drawing is showing).
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), owned_(static_cast<std::size_t>(width) * height), pixels_(owned_.data()) {}
    // Draws into `pixels` (width × height, rows width apart), which must
    // outlive the canvas.
    Canvas(int width, int height, std::uint32_t* pixels) : width_(width), height_(height), pixels_(pixels) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::uint32_t* data() const { return pixels_; }
    std::uint32_t* data() { return pixels_; }
    std::size_t pixels() const { return static_cast<std::size_t>(width_) * height_; }

    void fill(const Rect& r, std::uint32_t argb);
    void frame(const Rect& r, int thickness, std::uint32_t argb);
    // Mixes `argb` over the area at `alpha` (0 to 255).
    void shade(const Rect& r, std::uint32_t argb, int alpha);
    // Text in the 5 × 7 font, each font pixel `size` × `size`.
    void text(int x, int y, const std::string& s, std::uint32_t argb, int size = 1);
    static int textWidth(const std::string& s, int size = 1);
    // The pixels as 8-bit RGB rows, for PNG files.
    std::vector<std::uint8_t> rgb() const;

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> owned_;  // empty when drawing into memory given
    std::uint32_t* pixels_;
};

// What the picture shows at one moment.
struct BoardPicture {
    const emu::LcdFrame* frame = nullptr;
    // A number that changes whenever *frame does (the session's count of
    // changed pictures): while it stays, the frame is not compared again.
    // Unset, the frame is compared with the one drawn at every update.
    std::optional<std::uint64_t> frameVersion;
    std::array<bool, 16> keys{};
    bool leftButton = false, rightButton = false;
    bool leftLed = false, rightLed = false;
    std::uint8_t segments = 0xff;  // the latch: a segment lights when its bit is 0
    std::string status;
    bool help = false;
    bool canQuit = true;  // the help offers Esc and Q, the window's way out
};

// What the session's board shows now: its LCD, keys, buttons, LEDs and
// digit (the status line and the help left for the front end to set).
BoardPicture boardPicture(emu::Session& session);

// Where everything lies, for drawing and for the mouse.
class BoardLayout {
public:
    explicit BoardLayout(int scale);

    struct Hit {
        enum class Kind { None, Lcd, Key, Button } kind = Kind::None;
        double x = 0, y = 0;  // LCD pixels, for Lcd
        int key = 0;          // for Key
        bool right = false;   // for Button
    };
    Hit hit(int x, int y) const;

    int scale() const { return scale_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Rect lcd() const { return lcd_; }
    Rect key(int code) const { return keys_[code]; }
    Rect button(bool right) const { return right ? rightButton_ : leftButton_; }
    Rect led(bool right) const { return right ? rightLed_ : leftLed_; }
    Rect digit() const { return digit_; }
    Rect status() const { return status_; }

private:
    int scale_;
    int width_ = 0, height_ = 0;
    Rect lcd_, digit_, leftLed_, rightLed_, leftButton_, rightButton_, status_;
    std::array<Rect, 16> keys_;
};

void drawBoard(Canvas& canvas, const BoardLayout& layout, const BoardPicture& picture);

// What a BoardPainter's canvas shows.  At namespace scope, not nested in
// the painter: a nested class with member initializers is not yet default
// constructible inside its enclosing class, which std::optional checks.
struct DrawnBoard {
    std::optional<emu::LcdFrame> frame;
    BoardPicture shown;  // the rest of the picture drawn; its frame pointer unset
};

class BoardPainter {
public:
    BoardPainter(Canvas& canvas, const BoardLayout& layout) : canvas_(canvas), layout_(layout) {}

    // Brings the canvas to `picture`, drawing what differs from the last
    // picture drawn (everything the first time); the rectangles redrawn.
    std::vector<Rect> update(const BoardPicture& picture);

private:
    std::optional<Rect> updateLcd(const BoardPicture& picture);
    void updatePanel(const BoardPicture& picture, std::vector<Rect>& changed);

    Canvas& canvas_;
    const BoardLayout& layout_;
    std::optional<DrawnBoard> drawn_;
};

// The lines of the help overlay: the window's keys, Esc and Q among them
// where the front end can be quit from its keys.
const std::vector<std::string>& helpLines(bool canQuit);

}  // namespace sim
