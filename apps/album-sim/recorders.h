// What album-sim writes of a session: LCD screenshots, a PNG per frame, an
// animated GIF, the console text.
//
// Files:
//   - screenshot and --record: 320 × 240 8-bit grayscale PNG, gray level
//     255 − 17 × code (code 0 white, 15 black).  --record DIR writes
//     DIR/frame-000001.png, frame-000002.png, ... for each frame that
//     differs from the one written before, or, with a rate R, the frame
//     shown at every 1/R s of virtual time.
//   - --gif: a GIF89a at the LCD's size with the 16 grays as its palette;
//     each picture is held for the virtual time until the next change.
//     Changes closer than 40 ms to the previous picture replace it, so the
//     GIF has at most 25 pictures per second and viewers keep its timing.
//   - --console: the UART0 text as it arrives, unchanged.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "image_files.h"
#include "options.h"
#include "session.h"

namespace sim {

void writeLcdPng(const std::string& path, const LcdFrame& frame);

class FrameRecorder {
public:
    // rate: pictures per virtual second, 0 for every new frame.
    FrameRecorder(Session& session, std::string dir, double rate);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    int written() const { return written_; }

private:
    void write(const LcdFrame& frame);

    Session& session_;
    std::string dir_;
    emu::VirtualTime period_ = 0;
    emu::Event tick_;
    LcdFrame last_;
    int written_ = 0;
};

class GifRecorder {
public:
    static constexpr emu::VirtualTime kMinimumHold = emu::milliseconds(40);

    GifRecorder(Session& session, const std::string& path);
    // Writes the last picture, held until `end`, and closes the file.
    void finish(emu::VirtualTime end);
    int pictures() const { return pictures_; }

private:
    void onFrame(const LcdFrame& frame, emu::VirtualTime t);
    void flush(emu::VirtualTime until);

    GifWriter gif_;
    LcdFrame pending_;
    emu::VirtualTime pendingSince_ = 0;
    int pictures_ = 0;
    bool finished_ = false;
};

class ConsoleRecorder {
public:
    ConsoleRecorder(Session& session, const std::string& path);

private:
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
};

// The recorders the options ask for (--record, --gif, --console).
class Recorders {
public:
    Recorders(Session& session, const Options& options);
    // Ends the GIF, its last picture held until `end`.
    void finish(emu::VirtualTime end);

private:
    std::optional<FrameRecorder> frames_;
    std::optional<GifRecorder> gif_;
    std::optional<ConsoleRecorder> console_;
};

}  // namespace sim
