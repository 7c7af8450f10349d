// An album as album-pack makes it, before it is written out.
#pragma once

#include <string>
#include <vector>

#include "formats/gray_codes.h"
#include "formats/pcm.h"
#include "linear_image.h"

namespace pack {

struct PackedPhoto {
    std::string source;   // the file, as given or found in a folder
    std::string details;  // "JPEG 4000 x 3000, EXIF orientation 6 applied"
    LinearImage screen;   // the photo framed to the screen, before the grays
    tools::GrayCodes photo, miniature;
};

struct Album {
    std::vector<PackedPhoto> photos;
    tools::StereoPcm music;
    std::string musicSource;  // "song.flac: 44100 Hz, ..."
    std::string settings;     // "fit, dither fs, strength 1.00"
};

}  // namespace pack
