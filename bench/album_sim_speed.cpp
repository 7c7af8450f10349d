// album-sim's speed: the headless run as virtual seconds per wall second,
// and the window's CPU use at 1x (offscreen video driver when there is no
// display), running the product firmware.
//
// usage: album_sim_speed [VIRTUAL_SECONDS [WALL_SECONDS]]   (defaults 30 and 60)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "harness/auto_calibrator.h"
#include "window.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wall() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
    const double virtualSeconds = argc > 1 ? std::atof(argv[1]) : 30;
    const double wallSeconds = argc > 2 ? std::atof(argv[2]) : 60;
    {
        emu::Session session;
        emu::AutoCalibrator finger(session.board());  // past the touchscreen's calibration
        const double t0 = wall();
        session.runUntil(session.now() + static_cast<emu::VirtualTime>(virtualSeconds * 1e12));
        const double spent = wall() - t0;
        std::printf("headless: %.1f virtual s in %.3f wall s: %.1fx real time (%llu loop iterations skipped)\n",
                    virtualSeconds, spent, virtualSeconds / spent,
                    static_cast<unsigned long long>(session.board().cpu().skippedIterations()));
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    emu::Session session;
    emu::AutoCalibrator finger(session.board());
    sim::Options o;
    sim::Window window(session, o);
    const double cpu0 = cpuSeconds(), t0 = wall();
    window.run(nullptr, wallSeconds);
    const double cpu = cpuSeconds() - cpu0, spent = wall() - t0;
    std::printf("window at 1x: %.1f %% of one core over %.1f wall s (virtual %.1f s)\n", 100 * cpu / spent, spent,
                emu::toMilliseconds(session.now()) / 1000);
    return 0;
}
