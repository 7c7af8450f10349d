// The orientation tag (0x0112) of an EXIF block: how the camera held the
// picture it stored.  The block is TIFF-structured, as a JPEG's APP1
// segment (after "Exif\0\0"), a PNG's eXIf chunk and a WebP's EXIF chunk
// carry it (photo_container.h finds it):
//
//   +0  "II" (little-endian) or "MM" (big-endian), then 42 in that order
//   +4  offset of IFD0 from the block's start (32 bits)
//   IFD0: a 16-bit count, then 12-byte entries:
//         tag (16)  type (16, 3 = SHORT)  count (32)  value or offset (32)
//
// Only IFD0's tag, a single SHORT of 1 to 8, is taken; anything else, a
// block cut short included, is orientation 1 (as stored).  Bytes in, no
// files: every read is bounded by the block.
#pragma once

#include <cstdint>
#include <span>

namespace pack {

int exifOrientation(std::span<const std::uint8_t> block);

}  // namespace pack
