// The loader's part of an album: the files of an album folder (14 photos,
// 14 miniatures and the music, formats/album_files.h) placed in RAM, each
// at the fixed address the firmware reads it from (album_map.h).
#pragma once

#include <string>

#include "formats/album_files.h"

namespace emu {

class S3cev40;

// Places every file of `directory` on the board (after its program).
// Throws LoadError for a missing file, or one larger than its window.
void placeAlbumFiles(S3cev40& board, const std::string& directory);

}  // namespace emu
