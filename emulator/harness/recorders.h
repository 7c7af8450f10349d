// What can be written of a session: LCD screenshots, a PNG per frame, an
// animated GIF, the console text.  album-sim's --record, --gif and
// --console ask for them (the names below are those options).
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

#include "harness/audio_recorder.h"
#include "harness/image_files.h"
#include "harness/session.h"

namespace emu {

void writeLcdPng(const std::string& path, const LcdFrame& frame);
// A PNG of the LCD's size back into gray codes, each gray taken as the
// nearest of the panel's sixteen.  Throws ImageError for another size.
LcdFrame readLcdPng(const std::string& path);

// Every recorder: a write that fails (a full disk) stops the recording and
// is kept as the recorder's failure, for the front end to report (nothing
// can be thrown out of the board's run, where the recorders hear of frames,
// text and samples).  Only creating the file at the start throws.
class FrameRecorder {
public:
    // rate: pictures per virtual second, 0 for every new frame.  Throws
    // ImageError when the folder or its first picture cannot be written.
    FrameRecorder(Session& session, std::string dir, double rate);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    int written() const { return written_; }
    // Empty while every picture has been written.
    const std::string& failure() const { return failure_; }

private:
    void write(const LcdFrame& frame);

    Session& session_;
    std::string dir_;
    VirtualTime period_ = 0;
    Event tick_;
    LcdFrame last_;
    int written_ = 0;
    std::string failure_;
};

class GifRecorder {
public:
    static constexpr VirtualTime kMinimumHold = milliseconds(40);

    // Throws ImageError when the file cannot be created.
    GifRecorder(Session& session, const std::string& path);
    // Writes the last picture, held until `end`, and closes the file.
    void finish(VirtualTime end);
    int pictures() const { return pictures_; }
    const std::string& failure() const { return failure_; }

private:
    void onFrame(const LcdFrame& frame, VirtualTime t);
    void flush(VirtualTime until);

    GifWriter gif_;
    LcdFrame pending_;
    VirtualTime pendingSince_ = 0;
    int pictures_ = 0;
    bool finished_ = false;
    std::string failure_;
};

class ConsoleRecorder {
public:
    ConsoleRecorder(Session& session, const std::string& path);
    // Empty while every byte has been written.
    const std::string& failure() const { return failure_; }

private:
    std::string path_;
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
    std::string failure_;
};

// Which recorders to attach to a session; an empty name leaves one out.
struct RecordOptions {
    std::string frameDir;         // a PNG per new frame (--record)
    double frameRate = 0;         // pictures per virtual second instead, 0 for every new frame
    std::string gif;              // an animated GIF
    std::string consoleFile;      // the UART0 text
    std::string audioFile;        // the codec's output as a WAV file (harness/audio_recorder.h)
    bool audioNormalize = false;  // that file scaled to full range at the end
};

// The recorders the options ask for, attached to the session.
class Recorders {
public:
    Recorders(Session& session, const RecordOptions& options);
    // Ends the GIF, its last picture held until `end`, and the WAV file;
    // what fails there is a failure() too.
    void finish(VirtualTime end);
    // Whether a recorder could not write its file, and why (the first).
    bool failed() const { return !failure().empty(); }
    std::string failure() const;

private:
    std::optional<FrameRecorder> frames_;
    std::optional<GifRecorder> gif_;
    std::optional<ConsoleRecorder> console_;
    std::optional<AudioRecorder> audio_;
};

}  // namespace emu
