// A host finger for the touchscreen calibration: it watches the LCD and,
// whenever the firmware's calibration prompt is on screen, touches the box
// the prompt asks for, as a person would.
//
// It looks only at the picture the panel shows, never at the firmware's
// variables.  A calibration prompt is a white screen with one line of text
// on the prompt's line (y 128 to 143) and, elsewhere, nothing but one 6 × 6
// pixel black outline: the box to touch.  Each prompt is touched once,
// kReaction after it shows, for kHold (long enough for the firmware's 30 ms
// debounce and its 21 ms scan); the finger touches again only once the
// screen has shown something else, so a repeated calibration (after a failed
// centre check, from its "Calibrando..." screen) is answered again.
//
// Where a prompt is touched is the aim's choice: by default the box's
// centre; tests aim elsewhere to make the centre check fail or pass at its
// bounds.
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

    explicit AutoCalibrator(S3cev40& board, Aim aim = centreOf);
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

private:
    void onFrame(const LcdController::Image& image);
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
    Event touchEvent_;
    Event releaseEvent_;
    // The LCD's listener outlives this object: it reaches it through this
    // flag, which the destructor clears.
    std::shared_ptr<AutoCalibrator*> self_;
};

}  // namespace emu
