// Emulator speed: emulated instructions per wall-clock second and the ratio
// of virtual to wall time, running the product firmware's main loop.
#include <chrono>
#include <cstdio>

#include "harness/firmware.h"

int main() {
    emu::Firmware fw;
    const emu::VirtualTime span = emu::seconds(2);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = fw.board().timing().instructions();
    const emu::VirtualTime t0 = fw.now();
    fw.run(span);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double instructions = static_cast<double>(fw.board().timing().instructions() - before);
    const double virtualSeconds = emu::toMilliseconds(fw.now() - t0) / 1000.0;
    std::printf("emulated instructions: %.0f in %.3f s wall\n", instructions, wall);
    std::printf("speed: %.1f M instructions per wall second\n", instructions / wall / 1e6);
    std::printf("virtual/wall time: %.2fx (virtual %.3f s)\n", virtualSeconds / wall, virtualSeconds);
    return 0;
}
