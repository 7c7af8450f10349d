/*
 * Recognises a calibration prompt by its pixels and answers it with a timed touch. Each LCD frame
 * reaches onFrame(), which compares the prompt found with the one before, tells the listener of a
 * new one and, when enabled, schedules the touch. press() then puts the finger down and schedules
 * lift(). shown_ and touched_ carry the state between frames, so a prompt that stays on screen is
 * answered once.
 */
#include "auto_calibrator.h"

#include <algorithm>

namespace emu {

namespace {

constexpr int kWidth = LcdController::kWidth;
constexpr int kHeight = LcdController::kHeight;
constexpr std::uint8_t kWhite = 0x0;
constexpr std::uint8_t kBlack = 0xf;
// The prompt's text line.
constexpr int kTextTop = 128;
constexpr int kTextBottom = 143;
// A 6 × 6 outline has 20 pixels.
constexpr int kOutlinePixels = 4 * (AutoCalibrator::kBoxSize - 1);

std::uint8_t at(const LcdController::Image& image, int x, int y) {
    return image[static_cast<std::size_t>(y) * kWidth + x];
}

bool inTextLine(int y) { return y >= kTextTop && y <= kTextBottom; }

bool isOutline(const LcdController::Image& image, const CalibrationBox& box) {
    const int last = AutoCalibrator::kBoxSize - 1;
    for (int dy = 0; dy <= last; ++dy)
        for (int dx = 0; dx <= last; ++dx) {
            bool edge = dx == 0 || dy == 0 || dx == last || dy == last;
            if (at(image, box.left + dx, box.top + dy) != (edge ? kBlack : kWhite)) return false;
        }
    return true;
}

}  // namespace

// The ink off the text line must be exactly one outline; a photo or a menu
// gives up within its first rows.
std::optional<CalibrationBox> findCalibrationBox(const LcdController::Image& image) {
    int inked = 0;
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    bool text = false;
    for (int y = 0; y < kHeight; ++y) {
        bool line = inTextLine(y);
        for (int x = 0; x < kWidth; ++x) {
            if (at(image, x, y) == kWhite) continue;
            if (line) {
                text = true;
                continue;
            }
            // The 21st inked pixel already rules a prompt out, which keeps the scan of ordinary
            // frames short.
            if (++inked > kOutlinePixels) return std::nullopt;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const int last = AutoCalibrator::kBoxSize - 1;
    // The right count and extent still admit other shapes, and ink of any shade but white was
    // counted, so isOutline() checks each pixel. The extent also keeps its reads inside the image.
    if (!text || inked != kOutlinePixels || right - left != last || bottom - top != last) return std::nullopt;
    CalibrationBox box{left, top};
    if (!isOutline(image, box)) return std::nullopt;
    return box;
}

AutoCalibrator::AutoCalibrator(S3cev40& board, Aim aim)
    : board_(board), aim_(std::move(aim)), self_(std::make_shared<AutoCalibrator*>(this)) {
    touchEvent_.name = "auto-calibration touch";
    touchEvent_.callback = [this](VirtualTime) { press(); };
    releaseEvent_.name = "auto-calibration release";
    releaseEvent_.callback = [this](VirtualTime) { lift(); };
    // A weak pointer, so that the listener left in the LCD does not keep the flag alive and finds
    // nothing once this object is gone.
    std::weak_ptr<AutoCalibrator*> self = self_;
    board_.lcd().addFrameListener([self](const LcdController::Image& image) {
        if (auto alive = self.lock(); alive && *alive) (*alive)->onFrame(image);
    });
}

AutoCalibrator::~AutoCalibrator() {
    *self_ = nullptr;
    // Both events are members and their callbacks use this object, so neither may stay scheduled.
    board_.timing().cancel(touchEvent_);
    board_.timing().cancel(releaseEvent_);
}

void AutoCalibrator::onFrame(const LcdController::Image& image) {
    std::optional<CalibrationBox> box = findCalibrationBox(image);
    // Compared with the previous frame's prompt, so this must precede the update of shown_. A box
    // at another position counts as new.
    const bool fresh = box && box != shown_;
    shown_ = box;
    if (touched_ && shown_ != touched_) touched_.reset();
    if (fresh && promptListener_) promptListener_(*box, image);
    // enabled_ is read after the listener has run, so the listener can still switch the touch off.
    // A prompt that appears while a touch is pending or held is left for a later frame.
    if (!enabled_ || !shown_ || touched_ || touchEvent_.scheduled || releaseEvent_.scheduled) return;
    touched_ = shown_;
    target_ = aim_(*shown_);
    // Marked as touched already here, not in press(), so the frames during the wait do not
    // schedule it again. The finger goes down after 200 ms and up at 300 ms.
    board_.timing().schedule(touchEvent_, kReaction);
}

void AutoCalibrator::press() {
    board_.touchPanel().touch(target_.x, target_.y);
    ++touches_;
    board_.timing().schedule(releaseEvent_, kHold);
}

void AutoCalibrator::lift() { board_.touchPanel().release(); }

}  // namespace emu
