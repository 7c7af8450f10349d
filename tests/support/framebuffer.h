// The firmware's framebuffer (`lcd_buffer`, two 4-bit pixels a byte, the
// left one in the high nibble) as the LCD shows it: what a test compares
// with a screenshot or reads text from without waiting for a refresh.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/firmware.h"
#include "harness/session.h"

namespace tests {

inline emu::LcdFrame framebuffer(emu::Firmware& fw) {
    emu::LcdFrame frame;
    const std::vector<std::uint8_t> buffer = fw.symbolBytes("lcd_buffer");
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        frame.codes[2 * i] = buffer[i] >> 4;
        frame.codes[2 * i + 1] = buffer[i] & 0xf;
    }
    return frame;
}

}  // namespace tests
