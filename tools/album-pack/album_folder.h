// An album folder, as album-sim --album DIR and the emulator's loader read
// it and as the GDB script loads it onto a board: 29 files at the addresses
// of the board's memory map (tools/formats/album_files.h), and album-pack's
// own notes beside them.
//
//   photo00.bmp .. photo13.bmp   320 x 240 4-bit BMP (tools/formats/bmp4.h)
//   min00.bmp .. min13.bmp       144 x 108 4-bit BMP, the miniatures
//   music.wav                    16-bit stereo PCM at 31250 Hz (tools/formats/wav.h)
//   manifest.txt                 what was packed, from what, with which settings
//   contact-sheet.png            the 14 photos as the panel shows them
//   load.gdb                     loads the firmware and the album onto a board
#pragma once

#include "formats/album_files.h"

namespace pack {

constexpr int kPhotos = tools::AlbumFiles::kPhotos;

constexpr const char* kManifestName = "manifest.txt";
constexpr const char* kContactSheetName = "contact-sheet.png";
constexpr const char* kGdbScriptName = "load.gdb";

}  // namespace pack
