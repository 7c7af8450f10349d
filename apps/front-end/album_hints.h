// What the window's status line tells a person to do next, from what the
// LCD shows (the album's screens, told apart by their titles in the
// firmware's own font) and what the person did:
//
//   the calibration  where the box to click is, and that a click that
//                    missed the centre box starts the calibration again
//   the main menu    how to set a photo, page and start the slideshow
//   a photo's settings, the pause menu: what they take
//   the slideshow    after a push button, that the pause menu opens when
//                    the photo's time is over (the firmware looks at the
//                    button only then)
//
// A firmware without the album's font (a test program, a bare board) gets
// the calibration's hints only.
#pragma once

#include <optional>
#include <string>

#include "harness/album/auto_calibrator.h"
#include "harness/screen_text.h"
#include "harness/session.h"

namespace sim {

class AlbumHints {
public:
    explicit AlbumHints(emu::Session& session);

    // Looks at a new picture of the LCD and at the calibration's prompt.
    void update();
    // A push button went down.
    void buttonPressed();
    // The hint for now, or empty.
    std::string hint() const;

private:
    enum class Screen { Other, MainMenu, Settings, PauseMenu, Slideshow };

    Screen classify() const;

    emu::Session& session_;
    std::optional<emu::ScreenText> text_;
    std::uint64_t frameSeen_ = 0;
    Screen screen_ = Screen::Other;
    bool pauseAsked_ = false;  // a push button in the slideshow, the pause menu not yet open
    std::optional<emu::CalibrationBox> lastBox_;
    bool missedCentre_ = false;  // the calibration started again after the centre box
};

}  // namespace sim
