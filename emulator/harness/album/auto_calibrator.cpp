#include "harness/album/auto_calibrator.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

constexpr int kWidth = LcdController::kWidth;
constexpr int kHeight = LcdController::kHeight;
constexpr std::uint8_t kWhite = 0x0;
constexpr std::uint8_t kBlack = 0xf;
constexpr int kLast = AutoCalibrator::kBoxSize - 1;
// A 6 × 6 outline has 20 pixels.
constexpr int kOutlinePixels = 4 * kLast;

// The dialog's areas: the prompt's line, the cells of "Calibrando...", and
// the three boxes the firmware draws.
struct Area {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Area kPromptLine{0, 128, kWidth - 1, 143};
constexpr Area kCalibratingText{100, 112, 100 + 13 * 8 - 1, 127};
constexpr Area kBoxes[] = {{0, 0, kLast, kLast},
                           {kWidth - 1 - kLast, kHeight - 1 - kLast, kWidth - 1, kHeight - 1},
                           {158, 118, 158 + kLast, 118 + kLast}};

std::uint8_t at(const LcdController::Image& image, int x, int y) {
    return image[static_cast<std::size_t>(y) * kWidth + x];
}

// The screen is looked at in runs of pixels that a row holds a whole number
// of: a run of white, whose codes read together are 0, is passed over at
// once (most of the screen, in the dialog).
constexpr int kRun = 8;
static_assert(kWidth % kRun == 0);

bool whiteRun(const LcdController::Image& image, int x, int y) {
    static_assert(kWhite == 0);
    std::uint64_t codes;
    std::memcpy(&codes, image.data() + static_cast<std::size_t>(y) * kWidth + x, kRun);
    return codes == 0;
}

bool isOutline(const LcdController::Image& image, const CalibrationBox& box) {
    for (int dy = 0; dy <= kLast; ++dy)
        for (int dx = 0; dx <= kLast; ++dx) {
            bool edge = dx == 0 || dy == 0 || dx == kLast || dy == kLast;
            if (at(image, box.left + dx, box.top + dy) != (edge ? kBlack : kWhite)) return false;
        }
    return true;
}

bool inDialog(int x, int y) {
    if (kPromptLine.contains(x, y) || kCalibratingText.contains(x, y)) return true;
    return std::any_of(std::begin(kBoxes), std::end(kBoxes), [&](const Area& a) { return a.contains(x, y); });
}

// White is code 0, so the codes OR'ed together are 0 only on a white
// screen (a loop without an early exit, which the compiler vectorises).
bool isWhite(const LcdController::Image& image) {
    static_assert(kWhite == 0);
    std::uint8_t ink = 0;
    for (std::uint8_t code : image) ink |= code;
    return ink == 0;
}

}  // namespace

// The ink off the prompt's line must be exactly one outline; a photo or a
// menu gives up within its first rows.
std::optional<CalibrationBox> findCalibrationBox(const LcdController::Image& image) {
    int inked = 0;
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    bool text = false;
    for (int y = 0; y < kHeight; ++y) {
        const bool line = y >= kPromptLine.top && y <= kPromptLine.bottom;
        for (int run = 0; run < kWidth; run += kRun) {
            if (whiteRun(image, run, y)) continue;
            for (int x = run; x < run + kRun; ++x) {
                if (at(image, x, y) == kWhite) continue;
                if (line) {
                    text = true;
                    continue;
                }
                if (++inked > kOutlinePixels) return std::nullopt;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (!text || inked != kOutlinePixels || right - left != kLast || bottom - top != kLast) return std::nullopt;
    CalibrationBox box{left, top};
    if (!isOutline(image, box)) return std::nullopt;
    return box;
}

bool isCalibrationDialog(const LcdController::Image& image) {
    for (int y = 0; y < kHeight; ++y)
        for (int run = 0; run < kWidth; run += kRun) {
            if (whiteRun(image, run, y)) continue;
            for (int x = run; x < run + kRun; ++x)
                if (at(image, x, y) != kWhite && !inDialog(x, y)) return false;
        }
    return true;
}

TouchPoint AutoCalibrator::pointOf(const CalibrationBox& box) {
    auto axis = [](int first, int size) {
        if (first == 0) return 0.0;
        if (first + kBoxSize == size) return static_cast<double>(size);
        return first + kBoxSize / 2.0;
    };
    return {axis(box.left, kWidth), axis(box.top, kHeight)};
}

AutoCalibrator::AutoCalibrator(S3cev40& board, Aim aim)
    : board_(board), aim_(std::move(aim)), self_(std::make_shared<AutoCalibrator*>(this)) {
    touchEvent_.name = "auto-calibration touch";
    touchEvent_.callback = [this](VirtualTime) { press(); };
    releaseEvent_.name = "auto-calibration release";
    releaseEvent_.callback = [this](VirtualTime) { lift(); };
    std::weak_ptr<AutoCalibrator*> self = self_;
    board_.lcd().addFrameListener([self](const LcdController::Image& image) {
        if (auto alive = self.lock(); alive && *alive) (*alive)->onFrame(image);
    });
}

AutoCalibrator::~AutoCalibrator() {
    *self_ = nullptr;
    board_.timing().cancel(touchEvent_);
    board_.timing().cancel(releaseEvent_);
}

// The LCD counts the changes of its picture: a frame with the count of the
// one before is that picture again, and shows what it showed.  Only a
// changed one is looked at.
void AutoCalibrator::onFrame(const LcdController::Image& image) {
    const std::uint64_t changes = board_.lcd().imageChanges();
    const bool still = looked_ ? changes == imageChangesSeen_ : isWhite(image);  // after a white screen
    imageChangesSeen_ = changes;
    if (!still || !looked_) {
        box_ = findCalibrationBox(image);
        dialog_.reset();
        looked_ = true;
    }
    const std::optional<CalibrationBox> box = box_;
    const bool fresh = box && box != shown_;
    shown_ = box;
    followDialog(image, still);
    if (touched_ && shown_ != touched_) touched_.reset();
    if (fresh && promptListener_) promptListener_(*box, image);
    if (!enabled_ || !shown_ || touched_ || touchEvent_.scheduled || releaseEvent_.scheduled) return;
    touched_ = shown_;
    target_ = aim_(*shown_);
    board_.timing().schedule(touchEvent_, kReaction);
}

// Under way from the first dialog screen with ink; over at the first still
// screen with ink elsewhere.
void AutoCalibrator::followDialog(const LcdController::Image& image, bool still) {
    if (shown_) {
        calibrating_ = true;
        return;
    }
    if (!dialog_)
        dialog_ = isCalibrationDialog(image) ? (isWhite(image) ? Dialog::White : Dialog::Inked) : Dialog::None;
    if (*dialog_ != Dialog::None) {
        if (*dialog_ == Dialog::Inked) calibrating_ = true;
        return;
    }
    if (calibrating_ && still) {
        calibrating_ = false;
        ++calibrations_;
    }
}

void AutoCalibrator::press() {
    board_.touchPanel().touch(target_.x, target_.y);
    ++touches_;
    board_.timing().schedule(releaseEvent_, kHold);
}

void AutoCalibrator::lift() { board_.touchPanel().release(); }

}  // namespace emu
