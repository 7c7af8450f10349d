#include "harness/session.h"

namespace emu {

namespace {

FirmwareOptions firmwareOptions(const SessionOptions& o) {
    FirmwareOptions f;
    f.elf = o.elf;
    f.album = o.album;
    f.logToStderr = o.logToStderr;
    return f;
}

}  // namespace

Session::Session(const SessionOptions& options)
    : firmware_(firmwareOptions(options)), startedAt_(firmware_.now()), calibrator_(board()) {
    calibrator_.setEnabled(options.autoCalibrate);
    board().buttons().setBounce(options.contactBounce);
    board().keypad().setBounce(options.contactBounce);
    board().touchPanel().setBounce(options.contactBounce);
    board().touchPanel().setNoise(options.touchNoise);
    board().uart0().setSink([this](char c) { appendConsole(std::string_view(&c, 1)); });
    // The panel refreshes some 60 times a second; listeners hear of the
    // pictures that differ from the one before.  Once frame_ follows the
    // LCD's picture, the LCD's count of its changes tells.
    board().lcd().addFrameListener([this](const LcdController::Image& image) {
        const std::uint64_t changes = board().lcd().imageChanges();
        const bool same = imageChangesSeen_ == kNotSeen ? image == frame_.codes : changes == imageChangesSeen_;
        imageChangesSeen_ = changes;
        if (same) return;
        frame_.codes = image;
        published();
    });
}

bool Session::runUntil(VirtualTime t) {
    if (halted()) return false;
    while (now() < t) {
        RunResult r = board().runUntil(t);
        if (r.reason == RunResult::Reason::Halted) {
            haltMessage_ = r.message.empty() ? "the core halted" : r.message;
            return false;
        }
    }
    return true;
}

void Session::publishFrame(const LcdFrame& frame) {
    frame_ = frame;
    imageChangesSeen_ = kNotSeen;  // frame_ no longer follows the LCD: compare its next picture
    published();
}

void Session::published() {
    ++frameCount_;
    for (auto& l : frameListeners_) l(frame_, now());
}

void Session::appendConsole(std::string_view text) {
    console_.append(text);
    for (auto& l : consoleListeners_) l(text);
}

}  // namespace emu
