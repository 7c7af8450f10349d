// Writes an album folder (album_folder.h) whole or not at all: every file
// goes into a fresh folder beside the target (work_folder.h), which then
// takes the target's place.  An existing target is replaced only when it is
// empty or a folder that album-pack wrote: its manifest.txt begins with
// kManifestFirstLine and it holds only files that album-pack writes.
// Anything else is refused with the reason, and nothing is touched.
//
// manifest.txt, one item a line:
//   album-pack manifest
//   settings  fit, dither fs, strength 1.00
//   music     <source>: <rate>, <channels>, <length>; <how it was fitted>
//   elf       <the firmware load.gdb loads>
//   then one line per file: name, RAM address, bytes, window, source
//
// contact-sheet.png: contact_sheet.h; load.gdb: load_script.h.
#pragma once

#include <string>

#include "album.h"
#include "options.h"

namespace pack {

constexpr const char* kManifestFirstLine = "album-pack manifest";

// Whether options.output may take an album (as above); false with the
// reason.  Asked before the photos are converted, and again as it is written.
bool outputReplaceable(const Options& options, std::string& error);

bool writeAlbumFolder(const Album& album, const Options& options, std::string& error);

}  // namespace pack
