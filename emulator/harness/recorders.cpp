/*
 * Attaches recorders to a session and writes its LCD pictures, animation and console text while
 * the board runs. Frames come from session listeners or from a timer event that schedules itself
 * again; their codes become gray levels for PNG and serve directly as palette indices for the GIF.
 * Once a recorder is attached, a failed write is kept as text and that recorder stops writing. The
 * GIF holds back its latest picture until its duration is known, so finish() must be called for
 * that picture to reach the file.
 */
#include "harness/recorders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace emu {

namespace {

// Entry i is the gray of LCD code i, so a frame's codes can go to the GIF unchanged. Code 1 has
// level 238 and gives 0xEEEEEE.
std::vector<std::uint32_t> grayPalette() {
    std::vector<std::uint32_t> p;
    for (std::uint8_t code = 0; code < 16; ++code) {
        std::uint32_t g = grayLevel(code);
        p.push_back(g << 16 | g << 8 | g);
    }
    return p;
}

}  // namespace

void writeLcdPng(const std::string& path, const LcdFrame& frame) {
    std::vector<std::uint8_t> gray(frame.codes.size());
    for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = grayLevel(frame.codes[i]);
    writePngGray(path, LcdFrame::kWidth, LcdFrame::kHeight, gray.data());
}

LcdFrame readLcdPng(const std::string& path) {
    GrayImage image = readPngGray(path, LcdFrame::kWidth, LcdFrame::kHeight, "the LCD's 320 x 240");
    LcdFrame frame;
    // Inverts 255 - 17 * code, with the 8 rounding to the nearest code: 238 gives 25 / 17 = 1, 247
    // gives 16 / 17 = 0 and 246 gives 17 / 17 = 1. The extremes 255 and 0 give 0 and 15, so the
    // result stays in range.
    for (std::size_t i = 0; i < frame.codes.size(); ++i)
        frame.codes[i] = static_cast<std::uint8_t>((255 - image.pixels[i] + 8) / 17);
    return frame;
}

FrameRecorder::FrameRecorder(Session& session, std::string dir, double rate) : session_(session), dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) throw ImageError(dir_ + ": cannot create the directory (" + ec.message() + ")");
    if (rate > 0) {
        // A picture now and at every period from now on, whatever the LCD does.
        period_ = static_cast<VirtualTime>(static_cast<double>(kPicosPerSecond) / rate);
        tick_.name = "frame recorder tick";
        tick_.callback = [this](VirtualTime) {
            write(session_.frame());
            // The event is scheduled again only after a good write, so a failure ends the ticking.
            if (failure_.empty()) session_.board().timing().schedule(tick_, period_);
        };
    }
    write(session.frame());
    // The first picture is written from the constructor, where throwing is still possible; later
    // failures only stay in failure_.
    if (!failure_.empty()) throw ImageError(failure_);
    // With a rate, no listener is added, so changes between two ticks are not written.
    if (period_) {
        session.board().timing().schedule(tick_, period_);
        return;
    }
    session.addFrameListener([this](const LcdFrame& f, VirtualTime) {
        if (!(last_ == f)) write(f);
    });
}

// The tick's callback holds `this`, so it must not come due after the recorder is gone.
FrameRecorder::~FrameRecorder() { session_.board().timing().cancel(tick_); }

void FrameRecorder::write(const LcdFrame& frame) {
    if (!failure_.empty()) return;
    // Numbering starts at 1, and written_ and last_ move on only after a successful write.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", written_ + 1);
    try {
        writeLcdPng((std::filesystem::path(dir_) / name).string(), frame);
    } catch (const ImageError& e) {
        failure_ = e.what();
        return;
    }
    ++written_;
    last_ = frame;
}

// Nothing but the GIF's opening is written yet: the current picture waits in pending_ until a
// change or finish() tells how long it was shown.
GifRecorder::GifRecorder(Session& session, const std::string& path)
    : gif_(path, LcdFrame::kWidth, LcdFrame::kHeight, grayPalette()),
      pending_(session.frame()),
      pendingSince_(session.now()) {
    session.addFrameListener([this](const LcdFrame& f, VirtualTime t) { onFrame(f, t); });
}

void GifRecorder::flush(VirtualTime until) {
    // Hundredths of a second, rounded; at least one.
    auto cs = static_cast<int>((until - pendingSince_ + kPicosPerMilli * 5) / (kPicosPerMilli * 10));
    try {
        gif_.addFrame(pending_.codes.data(), cs < 1 ? 1 : cs);
    } catch (const ImageError& e) {
        failure_ = e.what();
        finished_ = true;  // nothing more is written
        return;
    }
    ++pictures_;
}

void GifRecorder::onFrame(const LcdFrame& frame, VirtualTime t) {
    if (finished_ || frame == pending_) return;
    // The replacement keeps the old start time. With a picture pending since 0, a change at 20 ms
    // takes its place, and one at 60 ms then writes that second picture with the full 60 ms. A
    // change at exactly 40 ms is written, not merged.
    if (t - pendingSince_ < kMinimumHold) {
        pending_ = frame;
        return;
    }
    flush(t);
    pending_ = frame;
    pendingSince_ = t;
}

void GifRecorder::finish(VirtualTime end) {
    if (finished_) return;
    // An end before the pending picture's start is moved up to it, so the duration is never
    // negative and the picture gets the minimum delay.
    flush(end > pendingSince_ ? end : pendingSince_);
    finished_ = true;
    try {
        gif_.close();
    } catch (const ImageError& e) {
        // If the last picture already failed, its message is kept, being the earlier cause.
        if (failure_.empty()) failure_ = e.what();
    }
}

ConsoleRecorder::ConsoleRecorder(Session& session, const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "wb"), &std::fclose) {
    if (!file_) throw std::runtime_error(path + ": cannot create the console file");
    session.addConsoleListener([this](std::string_view text) {
        if (!failure_.empty()) return;
        // Flushing after each piece puts the text in the file as it arrives and brings a write
        // error to light here, not at the close.
        if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() || std::fflush(file_.get()) != 0)
            failure_ = path_ + ": cannot write the console text (" + std::strerror(errno) + ")";
    });
}

Recorders::Recorders(Session& session, const RecordOptions& o) {
    if (!o.frameDir.empty()) frames_.emplace(session, o.frameDir, o.frameRate);
    if (!o.gif.empty()) gif_.emplace(session, o.gif);
    if (!o.consoleFile.empty()) console_.emplace(session, o.consoleFile);
    if (!o.audioFile.empty()) audio_.emplace(session, o.audioFile, o.audioNormalize);
}

void Recorders::finish(VirtualTime end) {
    // Only these two have work left at the end; frame pictures and console text are complete after
    // each write.
    if (gif_) gif_->finish(end);
    if (audio_) audio_->finish();
}

std::string Recorders::failure() const {
    // A recorder that was not asked for gives a null pointer and is skipped. The order of this
    // list decides which failure is returned when several recorders have one.
    for (const std::string* f : {frames_ ? &frames_->failure() : nullptr, gif_ ? &gif_->failure() : nullptr,
                                 console_ ? &console_->failure() : nullptr, audio_ ? &audio_->failure() : nullptr})
        if (f && !f->empty()) return *f;
    return {};
}

}  // namespace emu
