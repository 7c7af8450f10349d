// Reads a photo file into linear-light gray, upright: JPEG through
// libjpeg (a CMYK one, Photoshop's inverted inks too, without a colour
// profile), PNG, BMP and GIF (its first frame) through stb_image, TIFF
// through libtiff, WebP through libwebp.  stb_image decodes no JPEG: its
// decoder reads tables a file never gave from memory it never cleared, and
// a hostile file crashes it.  A file cut short is refused before it is decoded
// (photo_container.h).  The EXIF orientation of a JPEG, PNG or WebP
// (exif_orientation.h, wherever the block stands) and the orientation tag
// of a TIFF are applied.  Colour becomes luminance with the Rec. 709
// weights in linear light; transparent pixels are laid on white.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linear_image.h"

namespace pack {

struct LoadedPhoto {
    LinearImage image;
    int orientation = 1;  // EXIF orientation applied, 1 (as stored) to 8
    std::string format;   // "JPEG", "PNG", ...
};

// Larger images are refused from their headers, before decoding.
constexpr long kMaxPhotoPixels = 100'000'000;

// The photo in a file's bytes; no file is opened, so that the conversion
// runs where there are none.  False with `error` set to the reason ("not an
// image album-pack reads", "corrupt JPEG data: ...").
bool decodePhoto(const std::vector<std::uint8_t>& file, LoadedPhoto& photo, std::string& error,
                 long maxPixels = kMaxPhotoPixels);

// decodePhoto() of the file at `path` (tools::readFile: a regular file, of
// at most 256 MiB).
bool loadPhoto(const std::string& path, LoadedPhoto& photo, std::string& error, long maxPixels = kMaxPhotoPixels);

// True for a file name whose extension is one of the formats above (used
// to pick the images of a folder).
bool hasImageExtension(const std::string& name);

}  // namespace pack
