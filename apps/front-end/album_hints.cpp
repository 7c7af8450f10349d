/*
 * Follows two sources through the session, the calibration's prompt and the titles on the LCD, and
 * turns them into one line of advice. update() keeps that state current, buttonPressed() adds what
 * the person did, and hint() just reads it, putting a running calibration before any screen. A
 * screen without a title is named from the one before it, so update() has to see the pictures in
 * order.
 */
#include "album_hints.h"

namespace sim {

namespace {

// Where a calibration box lies, in words: "TOP LEFT", "CENTRE".
std::string whereIs(const emu::CalibrationBox& box) {
    const int thirdX = emu::LcdFrame::kWidth / 3, thirdY = emu::LcdFrame::kHeight / 3;
    // The box's top left corner decides, not its middle; the middle third leaves the word empty.
    std::string where = box.top < thirdY ? "TOP" : box.top >= 2 * thirdY ? "BOTTOM" : "";
    const std::string side = box.left < thirdX ? "LEFT" : box.left >= 2 * thirdX ? "RIGHT" : "";
    if (where.empty() && side.empty()) return "CENTRE";
    if (!where.empty() && !side.empty()) where += " ";
    return where + side;
}

}  // namespace

AlbumHints::AlbumHints(emu::Session& session) : session_(session) {
    emu::Firmware& fw = session.firmware();
    if (!fw.bare() && fw.elf().findSymbol("font")) text_.emplace(emu::ScreenText::ofFirmware(fw));
}

// Needs text_ to be set, which update() checks first. screen_ still holds the previous picture's
// screen here.
AlbumHints::Screen AlbumHints::classify() const {
    const emu::LcdFrame& f = session_.frame();
    if (text_->showsAt(f, "Configura las fotos a visualizar:", 19, 0)) return Screen::MainMenu;
    if (text_->showsAt(f, "Configura la foto", 88, 0)) return Screen::Settings;
    if (text_->showsAt(f, "Volumen:", 128, 0)) return Screen::PauseMenu;
    // A photo after a menu that a push button left: the slideshow.
    if (screen_ == Screen::MainMenu || screen_ == Screen::PauseMenu || screen_ == Screen::Slideshow)
        return Screen::Slideshow;
    // An untitled picture after the settings, or at the start, ends here.
    return Screen::Other;
}

void AlbumHints::update() {
    const std::optional<emu::CalibrationBox> box = session_.calibrator().prompt();
    // lastBox_ survives a moment without a prompt, so the centre box is still remembered when the
    // top left one appears.
    if (box && box != lastBox_) {
        missedCentre_ = lastBox_ && whereIs(*lastBox_) == "CENTRE" && whereIs(*box) == "TOP LEFT";
        lastBox_ = box;
    }
    if (!session_.calibrator().calibrating()) {
        lastBox_.reset();
        missedCentre_ = false;
    }
    // Most calls end here without searching the picture for titles.
    if (!text_ || session_.frameCount() == frameSeen_) return;
    frameSeen_ = session_.frameCount();
    screen_ = classify();
    // Once another screen is seen, the button press has been answered.
    if (screen_ != Screen::Slideshow) pauseAsked_ = false;
}

void AlbumHints::buttonPressed() {
    if (screen_ == Screen::Slideshow) pauseAsked_ = true;
}

std::string AlbumHints::hint() const {
    const emu::AutoCalibrator& calibrator = session_.calibrator();
    if (calibrator.calibrating()) {
        const std::optional<emu::CalibrationBox> box = calibrator.prompt();
        if (!box) return "CALIBRATING THE TOUCHSCREEN";
        if (calibrator.enabled()) return "CALIBRATING: THE BOX IS TOUCHED FOR YOU";
        const std::string ask = "CALIBRATION: CLICK THE BOX AT THE " + whereIs(*box);
        return missedCentre_ ? "THE CLICK MISSED THE CENTRE BOX: CALIBRATING AGAIN · " + ask : ask;
    }
    switch (screen_) {
        case Screen::MainMenu: return "TOUCH A PHOTO TO SET IT · UP/DOWN TO PAGE · A PUSH BUTTON STARTS THE SLIDESHOW";
        case Screen::Settings: return "TOUCH SEGUNDOS, EFECTO OR SENTIDO, THEN A KEY · A PUSH BUTTON STORES THEM";
        case Screen::PauseMenu: return "TOUCH THE SLIDER, THE ORDER OR SALIR · A PUSH BUTTON RESUMES";
        case Screen::Slideshow:
            return pauseAsked_ ? "THE PAUSE MENU OPENS WHEN THIS PHOTO'S TIME IS OVER"
                               : "A PUSH BUTTON OPENS THE PAUSE MENU";
        case Screen::Other: break;
    }
    return "";
}

}  // namespace sim
