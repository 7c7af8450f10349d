// The S3CEV40's memory map, as the emulator lays it out.
#pragma once

#include <cstdint>

namespace emu::board {

constexpr std::uint32_t kRamBase = 0x0c000000;
constexpr std::uint32_t kRamSize = 8 * 1024 * 1024;
constexpr std::uint32_t kRamEnd = kRamBase + kRamSize;  // one past the last byte
constexpr std::uint32_t kProgramBase = 0x0c100000;
// The mode stacks and the RAM vector table live from here to the end of RAM
// (the main thread's SVC stack may grow below its top into this area).
constexpr std::uint32_t kStacksFloor = 0x0c7fc000;

constexpr std::uint32_t kSocRegistersBase = 0x01c00000;
constexpr std::uint32_t kSocRegistersSize = 0x00400000;
constexpr std::uint32_t kKeypadBase = 0x06000000;
constexpr std::uint32_t kKeypadWindow = 0x1000;

}  // namespace emu::board
