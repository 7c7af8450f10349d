// Emulator speed on the product firmware's busy loop (the calibrated delay
// that holds a photo on screen): emulated instructions per wall-clock second
// and the ratio of virtual to wall time, with the countdown-loop fast-forward
// on (as every run uses it) and off (the raw speed of the core).
#include <chrono>
#include <cstdio>

#include "harness/auto_calibrator.h"
#include "harness/firmware.h"

namespace {

void measure(bool loopSkipping) {
    emu::Firmware fw;
    fw.board().cpu().setLoopSkipping(loopSkipping);
    // Up to the slideshow's first hold: start-up with the touchscreen's
    // calibration (a host finger touches its boxes) and the first effect.
    emu::AutoCalibrator finger(fw.board());
    fw.runUntil("photoSlider", emu::seconds(30));
    fw.runUntil("sw_delay_s", emu::seconds(30));
    const emu::VirtualTime span = emu::seconds(2);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = fw.board().timing().instructions();
    const emu::VirtualTime t0 = fw.now();
    fw.run(span);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double instructions = static_cast<double>(fw.board().timing().instructions() - before);
    const double virtualSeconds = emu::toMilliseconds(fw.now() - t0) / 1000.0;
    std::printf("loop fast-forward %-3s  %12.0f instructions in %7.3f s wall  %9.1f M/s  virtual/wall %8.1fx\n",
                loopSkipping ? "on" : "off", instructions, wall, instructions / wall / 1e6, virtualSeconds / wall);
}

}  // namespace

int main() {
    measure(true);
    measure(false);
    return 0;
}
