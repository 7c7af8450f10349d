// Helpers for tests of the firmware after its start-up.
//
// startedFirmware() runs main up to show_sys_info, the last step of
// sys_init: SVC mode, 64 MHz, vectored IRQs accepted with every source
// masked, the console ready. The main thread is then parked (Firmware::park),
// so that time can pass without main going on (Firmware::idle, waking only
// for the interrupts the test has opened), and test calls start from there.
// HostHandler is an interrupt handler run by the test, installed like a
// firmware one.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "album_map.h"
#include "board/bootrom/layout.h"
#include "harness/firmware.h"

namespace emu {

// RAM the firmware does not use in these tests: the end of the music's
// window, under the stacks.
constexpr std::uint32_t kScratch = MAP_MUSIC_END - 0x1000;

inline std::unique_ptr<Firmware> startedFirmware(FirmwareOptions options = {}) {
    auto fw = std::make_unique<Firmware>(options);
    RunResult r = fw->runUntil("show_sys_info", milliseconds(100));
    if (r.reason != RunResult::Reason::Breakpoint) throw std::runtime_error("sys_init did not finish: " + r.message);
    fw->park();
    return fw;
}

// An IRQ handler of the test: a `subs pc, lr, #4` in scratch RAM, with a
// host hook before it that records the time of each entry and clears the
// source's pending bit, as a firmware handler does.
class HostHandler {
public:
    HostHandler(Firmware& fw, int source, std::uint32_t at = kScratch) : fw_(fw), address_(at) {
        fw.write32(at, 0xe25ef004);  // subs pc, lr, #4
        hook_ = fw.board().cpu().addCodeHook(at, [this, source] {
            entries.push_back(fw_.now());
            fw_.board().bus().write(InterruptController::kBase + InterruptController::I_ISPC, 1u << source, 4);
        });
    }
    ~HostHandler() { fw_.board().cpu().removeCodeHook(hook_); }
    HostHandler(const HostHandler&) = delete;
    HostHandler& operator=(const HostHandler&) = delete;

    std::uint32_t address() const { return address_; }
    std::vector<VirtualTime> entries;

private:
    Firmware& fw_;
    std::uint32_t address_;
    int hook_;
};

}  // namespace emu
