// album-pack --check DIR: validates an album folder against the board's
// memory map and the formats the firmware reads.  Every file must be there,
// fit its window, and be a 4-bit BMP of the right size with the gray
// palette, or 16-bit stereo PCM at 31250 Hz with whole frames and a data
// size the music's DMA counts (below 1 MiB).
#pragma once

#include <string>
#include <vector>

namespace pack {

// One line per problem, "photo03.bmp: 4 bits per pixel expected, not 8";
// empty when the folder is a good album.
std::vector<std::string> checkAlbum(const std::string& folder);

int runCheck(const std::string& folder);

}  // namespace pack
