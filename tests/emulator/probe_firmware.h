// The options of a Firmware that runs the core's probe program
// (tests/fixtures/arm/cpu_probe.cpp) in place of the product.
#pragma once

#include "harness/firmware.h"

namespace emu {

inline FirmwareOptions probe() {
    FirmwareOptions o;
    o.elf = ALBUM_CPU_PROBE_ELF;
    return o;
}

}  // namespace emu
