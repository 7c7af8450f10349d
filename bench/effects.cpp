// Transition effects: for every effect of the catalogue and every direction
// it uses, its virtual duration on the emulated board and its emulated
// instruction count, from a random screen to a random photo.
//
// The board is started as main starts it (sys_init: 64 MHz) and the delay
// loop calibrated (timers_init), so the waits are real busy-waits. Each
// effect runs twice from the same screen, photo and generator state: once
// as it is, giving the total, and once with sw_delay_ms returning at once,
// giving the share of the copies and computation; the waits are the
// difference. The host time of the full run is shown for the emulator's
// speed.
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "board/bootrom/layout.h"
#include "harness/firmware.h"

namespace {

constexpr std::uint32_t kScreenBytes = 38400;
// Free RAM between the photo files and the miniature files.
constexpr std::uint32_t kPhotoAt = 0x0c400000;

struct Effect {
    const char* name;
    const char* label;
    bool directional;
};

const Effect kEffects[] = {
    {"efectoEmpuje", "Empuje", true},
    {"efectoBarrido", "Barrido", true},
    {"efectoRevelado", "Revelado", true},
    {"efectoCobertura", "Cobertura", true},
    {"efectoDivisionEntrante", "DivisionIn", true},
    {"efectoDivisionSaliente", "DivisionOut", true},
    {"efectoDisolver", "Disolver", false},
    {"efectoCuadradoEntrante", "CuadradoIn", false},
    {"efectoCuadradoSaliente", "CuadradoOut", false},
    {"efectoFlash", "Fade", false},
    {"efectoPeine", "Peine", true},
    {"efectoBarras", "Barras", true},
};
const char* const kSenseNames[4] = {"LEFT", "RIGHT", "UP", "DOWN"};

std::vector<std::uint8_t> randomImage(std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> image(kScreenBytes);
    for (auto& b : image) b = static_cast<std::uint8_t>(gen());
    return image;
}

// Runs main up to the end of sys_init, then parks it in the boot ROM's spin
// loop, from where the calls start.
void start(emu::Firmware& fw) {
    emu::RunResult r = fw.runUntil("show_sys_info", emu::milliseconds(100));
    if (r.reason != emu::RunResult::Reason::Breakpoint) throw std::runtime_error("sys_init did not finish");
    fw.board().cpu().setPc(BOOTROM_RETURN_TRAP);
    if (!fw.call("timers_init").returned) throw std::runtime_error("timers_init did not return");
}

struct Run {
    double ms;
    std::uint64_t instructions;
    double hostMs;
};

Run play(emu::Firmware& fw, const Effect& e, std::uint32_t sense) {
    fw.writeBytes(fw.address("lcd_buffer"), randomImage(2));
    fw.writeBytes(kPhotoAt, randomImage(1));
    fw.write32(fw.address("next"), 12345);
    const std::uint64_t before = fw.board().timing().instructions();
    const auto wallStart = std::chrono::steady_clock::now();
    emu::CallResult r = fw.call(e.name, {kPhotoAt, sense}, emu::seconds(60));
    const double hostMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    if (!r.returned) throw std::runtime_error(std::string(e.name) + " did not return");
    return {emu::toMilliseconds(r.duration), fw.board().timing().instructions() - before, hostMs};
}

}  // namespace

int main() {
    emu::Firmware fw;
    start(fw);

    std::printf("%-12s %-6s %10s %10s %10s %14s %14s %9s\n", "effect", "sense", "total ms", "waits ms", "copies ms",
                "instructions", "copies instr", "host ms");
    for (const Effect& e : kEffects) {
        const int senses = e.directional ? 4 : 1;
        for (int sense = 0; sense < senses; ++sense) {
            const Run full = play(fw, e, static_cast<std::uint32_t>(sense));
            const int noWaits = fw.standIn("sw_delay_ms", [](const emu::CallSite&) { return 0u; });
            const Run copies = play(fw, e, static_cast<std::uint32_t>(sense));
            fw.remove(noWaits);
            std::printf("%-12s %-6s %10.1f %10.1f %10.1f %14llu %14llu %9.1f\n", e.label,
                        e.directional ? kSenseNames[sense] : "-", full.ms, full.ms - copies.ms, copies.ms,
                        static_cast<unsigned long long>(full.instructions),
                        static_cast<unsigned long long>(copies.instructions), full.hostMs);
        }
    }
    return 0;
}
