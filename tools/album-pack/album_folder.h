// An album folder, as album-sim --album DIR and the emulator's loader read
// it and as the GDB script loads it onto a board: 29 files at the addresses
// of the board's memory map (firmware/link/album_map.h), and album-pack's
// own notes beside them.
//
//   photo00.bmp .. photo13.bmp   320 x 240 4-bit BMP (tools/formats/bmp4.h)
//   min00.bmp .. min13.bmp       144 x 108 4-bit BMP, the miniatures
//   music.wav                    16-bit stereo PCM at 31250 Hz (tools/formats/wav.h)
//   manifest.txt                 what was packed, from what, with which settings
//   contact-sheet.png            the 14 photos as the panel shows them
//   load.gdb                     loads the firmware and the album onto a board
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

constexpr int kPhotos = 14;

struct Slot {
    std::string name;       // in the folder
    std::uint32_t address;  // where the loader places it
    std::uint32_t window;   // bytes it may take
};

// The 29 files: photos 0 to 13, miniatures 0 to 13, then the music.
const std::vector<Slot>& albumSlots();
inline const Slot& photoSlot(int i) { return albumSlots()[i]; }
inline const Slot& miniatureSlot(int i) { return albumSlots()[kPhotos + i]; }
inline const Slot& musicSlot() { return albumSlots()[2 * kPhotos]; }

constexpr const char* kManifestName = "manifest.txt";
constexpr const char* kContactSheetName = "contact-sheet.png";
constexpr const char* kGdbScriptName = "load.gdb";

}  // namespace pack
