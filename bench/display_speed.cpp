// Display costs: host time per frame the LCD controller model scans, and the
// virtual and host time of the firmware's pixel-by-pixel lcd_clear.
#include <chrono>
#include <cstdio>

#include "harness/firmware.h"

namespace {

double wallSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    emu::Firmware fw;
    fw.call("lcd_init");
    fw.call("lcd_on");

    // Scanning alone: the core idles while the controller refreshes, and the
    // watchdog, which runs from reset, is off so that it does not restart
    // the firmware meanwhile.
    fw.board().bus().write(emu::Watchdog::kBase + emu::Watchdog::WTCON, 0, 4);
    const emu::VirtualTime span = emu::seconds(20);
    const std::uint64_t framesBefore = fw.board().lcd().frameCount();
    auto start = std::chrono::steady_clock::now();
    fw.board().setIdle(true);
    fw.run(span);
    fw.board().setIdle(false);
    const double scanWall = wallSince(start);
    const auto frames = static_cast<double>(fw.board().lcd().frameCount() - framesBefore);
    std::printf("LCD frames scanned: %.0f in %.0f virtual s (%.1f Hz at MCLK %.1f MHz)\n", frames,
                emu::toMilliseconds(span) / 1000.0, frames * 1000.0 / emu::toMilliseconds(span),
                static_cast<double>(fw.board().timing().mclk()) / 1e6);
    std::printf("host time per scanned frame: %.1f us\n", scanWall / frames * 1e6);

    start = std::chrono::steady_clock::now();
    emu::CallResult clear = fw.call("lcd_clear");
    std::printf("lcd_clear: %.1f virtual ms, %.1f host ms\n", emu::toMilliseconds(clear.duration),
                wallSince(start) * 1e3);
    return 0;
}
