// A host finger for the touchscreen calibration: it watches the LCD and,
// whenever the firmware's calibration prompt is on screen, touches the box
// the prompt asks for, as a person would.
//
// It looks only at the picture the panel shows, never at the firmware's
// variables, and knows the calibration dialog by its layout:
//     "Calibrando..."            one line of text at (100, 112)
//     "Presione en el cuadrado"  one line of text at y 128, and one 6 × 6
//                                black outline: the box to touch
// A prompt is a white screen with ink on the prompt's line (y 128 to 143)
// and, elsewhere, nothing but one 6 × 6 outline, wherever it lies.  Each
// prompt is touched once, kReaction after it shows, for kHold (long enough
// for the firmware's 30 ms debounce and its 21 ms scan); the finger touches
// again only once the screen has shown something else, so a repeated
// calibration (after a failed centre check, from its "Calibrando..." screen)
// is answered again.
//
// The calibration is under way from the first screen of the dialog on, and
// over once the screen holds still (two LCD frames alike) showing ink that is
// not the dialog's: the firmware's next screen.  While the firmware clears a
// screen pixel by pixel the frames keep changing, so a half-cleared dialog
// does not end it.
//
// Where a prompt is touched is the aim's choice.  By default
// (pointOf): the firmware takes the corner boxes' readings for those of the
// screen's edges, so a box against an edge is touched at that edge itself
// (x 0 or 320, y 0 or 240: the outer corner of its outer pixel), and the
// centre box at its centre; the readings are then the panel's own at the
// edges, and a touch at any pixel's centre maps to that pixel exactly
// (touching the corner boxes' outer pixels at their centres left some rows
// one off, y 195 and 202 among them; at the boxes' centres every position
// is pulled up to 3 pixels towards the middle).  Tests aim elsewhere to make
// the centre check fail or pass at its bounds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "board/s3cev40.h"

namespace emu {

// A calibration box: the top-left pixel of its 6 × 6 outline.
struct CalibrationBox {
    int left = 0;
    int top = 0;
    bool operator==(const CalibrationBox&) const = default;
};

// The box of a calibration prompt shown in `image`, or nullopt when the
// image is not a calibration prompt.
std::optional<CalibrationBox> findCalibrationBox(const LcdController::Image& image);
// Whether every inked pixel of `image` lies where the calibration dialog
// draws (a white screen counts).
bool isCalibrationDialog(const LcdController::Image& image);

// A touch position in LCD pixels (pixel i spans [i, i + 1)).
struct TouchPoint {
    double x = 0;
    double y = 0;
};

class AutoCalibrator {
public:
    static constexpr VirtualTime kReaction = milliseconds(200);
    static constexpr VirtualTime kHold = milliseconds(100);
    static constexpr int kBoxSize = 6;

    // Chooses where to touch a prompt's box.
    using Aim = std::function<TouchPoint(const CalibrationBox&)>;
    // Told of every prompt as it first shows (before it is touched, when
    // enabled).
    using PromptListener = std::function<void(const CalibrationBox&, const LcdController::Image&)>;

    static TouchPoint centreOf(const CalibrationBox& box) {
        return {box.left + kBoxSize / 2.0, box.top + kBoxSize / 2.0};
    }
    // The box's pixel at the screen's edge it lies against, or its centre.
    static TouchPoint pointOf(const CalibrationBox& box);

    explicit AutoCalibrator(S3cev40& board, Aim aim = pointOf);
    ~AutoCalibrator();
    AutoCalibrator(const AutoCalibrator&) = delete;
    AutoCalibrator& operator=(const AutoCalibrator&) = delete;

    // Off: prompts are left to someone else (a touch under way still ends).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    void setPromptListener(PromptListener listener) { promptListener_ = std::move(listener); }
    // Prompts touched so far.
    int touches() const { return touches_; }
    // The prompt on screen now, touched or not: what a person is asked to
    // touch.
    std::optional<CalibrationBox> prompt() const { return shown_; }
    // A calibration is under way (its dialog has shown and not ended).
    bool calibrating() const { return calibrating_; }
    // Calibrations over since the board started, whoever touched them.
    int calibrations() const { return calibrations_; }

private:
    void onFrame(const LcdController::Image& image);
    void followDialog(const LcdController::Image& image, bool still);
    void press();
    void lift();

    S3cev40& board_;
    Aim aim_;
    PromptListener promptListener_;
    bool enabled_ = true;
    std::optional<CalibrationBox> shown_;    // the prompt on screen
    std::optional<CalibrationBox> touched_;  // the prompt already answered, while it stays
    TouchPoint target_;
    int touches_ = 0;
    bool calibrating_ = false;
    int calibrations_ = 0;
    // What the screen shows, looked at when it changes: its prompt, and
    // whether it is the dialog (once asked).
    enum class Dialog { None, White, Inked };
    bool looked_ = false;
    std::optional<CalibrationBox> box_;
    std::optional<Dialog> dialog_;
    std::uint64_t imageChangesSeen_ = 0;  // LcdController::imageChanges() at the frame before
    Event touchEvent_;
    Event releaseEvent_;
    // The LCD's listener outlives this object: it reaches it through this
    // pointer, which the destructor clears.
    std::shared_ptr<AutoCalibrator*> self_;
};

}  // namespace emu
