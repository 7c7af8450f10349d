// Reads a photo file into linear-light gray, upright: JPEG, PNG, BMP and
// GIF (its first frame) through stb_image, TIFF through libtiff, WebP
// through libwebp.  The EXIF orientation of a JPEG (libexif) and the
// orientation tag of a TIFF are applied; the EXIF data that PNG and WebP
// files may carry is not read (cameras write JPEG).  Colour becomes luminance with the
// Rec. 709 weights in linear light; transparent pixels are laid on white.
#pragma once

#include <string>

#include "linear_image.h"

namespace pack {

struct LoadedPhoto {
    LinearImage image;
    int orientation = 1;  // EXIF orientation applied, 1 (as stored) to 8
    std::string format;   // "JPEG", "PNG", ...
};

// Larger images are refused from their headers, before decoding.
constexpr long kMaxPhotoPixels = 100'000'000;

// False with `error` set to the reason ("not an image album-pack reads",
// "corrupt JPEG data: ...").
bool loadPhoto(const std::string& path, LoadedPhoto& photo, std::string& error, long maxPixels = kMaxPhotoPixels);

// True for a file name whose extension is one of the formats above (used
// to pick the images of a folder).
bool hasImageExtension(const std::string& name);

}  // namespace pack
