// The S3CEV40's memory map, as the emulator lays it out.
#pragma once

#include <cstdint>

#include "album_map.h"

namespace emu::board {

constexpr std::uint32_t kRamBase = MAP_RAM_START;
constexpr std::uint32_t kRamSize = MAP_RAM_SIZE;
constexpr std::uint32_t kRamEnd = kRamBase + kRamSize;  // one past the last byte
constexpr std::uint32_t kProgramBase = MAP_IMAGE_ORIGIN;
// The mode stacks and the RAM vector table live from here to the end of RAM
// (the main thread's SVC stack may grow below its top into this area).
constexpr std::uint32_t kStacksFloor = MAP_STACKS_FLOOR;

constexpr std::uint32_t kSocRegistersBase = 0x01c00000;
constexpr std::uint32_t kSocRegistersSize = 0x00400000;
constexpr std::uint32_t kKeypadBase = 0x06000000;
constexpr std::uint32_t kKeypadWindow = 0x1000;

}  // namespace emu::board
