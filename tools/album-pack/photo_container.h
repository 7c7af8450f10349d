// The structure around a photo's pixels, read without decoding them: which
// format a file is (by its signature), whether the file holds all of its
// picture, and where its EXIF block stands.  Bytes in, no files, every read
// bounded by the file.
//
// The decoders take a file cut short without a word (stb_image fills a BMP's
// or a GIF's missing rows, libjpeg a JPEG's missing scan), so the file's own
// structure is walked first; it is cut short when it ends
//   JPEG  inside a segment, or before the end-of-image marker (FFD9)
//   PNG   inside a chunk, or before IEND
//   GIF   before the end of its first image's data (the frame packed)
//   BMP   before the rows its header gives (uncompressed rows, 4-byte aligned)
//   WebP  before the size its RIFF header gives
// A structure the walk does not follow is left to the decoder to judge.
//
// The EXIF block (exif_orientation.h) is found wherever it stands: in a
// JPEG, the first APP1 segment that begins "Exif\0\0", among the segments
// before the scan in any order (APP0 COM APP1 is common); in a PNG, the
// eXIf chunk; in a WebP, the EXIF chunk (with or without "Exif\0\0").
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pack {

enum class PhotoFormat { Jpeg, Png, Gif, Bmp, Tiff, Webp, Unknown };

PhotoFormat photoFormat(std::span<const std::uint8_t> file);
const char* formatName(PhotoFormat format);  // "JPEG", ...

// Empty when the file holds its whole picture, else why it does not
// ("cut short: it ends before the end-of-image marker").
std::string cutShort(std::span<const std::uint8_t> file, PhotoFormat format);

// The TIFF-structured EXIF block of a JPEG, PNG or WebP file; empty when
// there is none.
std::span<const std::uint8_t> exifBlock(std::span<const std::uint8_t> file, PhotoFormat format);

}  // namespace pack
