// The program the harness's own tests run (tests/fixtures/arm/digit_counter.cpp):
// it counts 0 to F on the seven-segment digit and leaves the LCD, the
// console and the inputs to the tests.  No album is placed.
#pragma once

#include "harness/session.h"

namespace emu {

inline SessionOptions digitCounterSession() {
    SessionOptions o;
    o.elf = ALBUM_DIGIT_COUNTER_ELF;
    o.album = "";
    return o;
}

inline FirmwareOptions digitCounterFirmware() {
    FirmwareOptions o;
    o.elf = ALBUM_DIGIT_COUNTER_ELF;
    o.album = "";
    return o;
}

}  // namespace emu
