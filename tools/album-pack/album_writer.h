// Writes an album folder (album_folder.h) whole or not at all: every file
// goes into a fresh folder beside the target, which then takes the
// target's name.  An existing target is replaced only when it is an album
// folder (it holds a manifest.txt) or empty.
//
// manifest.txt, one item a line:
//   album-pack manifest
//   settings  fit, dither fs, strength 1.00
//   music     <source>: <rate>, <channels>, <length>; <how it was fitted>
//   elf       <the firmware load.gdb loads>
//   then one line per file: name, RAM address, bytes, window, source
//
// contact-sheet.png: the 14 photos as the panel shows them (code c as gray
// 255 - 17 c), four to a row with 8-pixel gaps, in album order.
//
// load.gdb: a GDB script for a JTAG GDB server on the board (OpenOCD's
// commands; docs/album-pack.md): it lets the board's boot code set up the
// memory and the stacks, halts, loads the firmware, zeroes its static
// storage, restores every file at its address and continues at main in SVC
// mode.
#pragma once

#include <string>

#include "album.h"
#include "options.h"

namespace pack {

bool writeAlbumFolder(const Album& album, const Options& options, std::string& error);

// The contact sheet's pixels (8-bit gray), for the PNG and the benchmark.
struct ContactSheet {
    int width, height;
    std::vector<std::uint8_t> gray;
};
ContactSheet contactSheet(const std::vector<tools::GrayCodes>& photos, int columns = 4);
bool writePng(const std::string& path, const ContactSheet& sheet, std::string& error);

// A path as a GDB argument: double-quoted, with " and \ escaped; false for
// a path GDB cannot take (a control character such as a line break).
bool gdbQuoted(const std::string& path, std::string& quoted);

}  // namespace pack
