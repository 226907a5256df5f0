// What each library's glue gives the conversion, and the helpers they
// share. Internal to tools/common/photos.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "raster/raster.h"

namespace photos::detail {

using Bytes = std::span<const std::uint8_t>;

// The pixels as the library gives them (its own rotation and mirroring
// applied) and the EXIF orientation, 1 to 8, still to apply: 1 when the
// file has a rotation of its own, so that a picture is turned once.
struct Decoded {
  raster::Bitmap Pixels;
  int Orientation = 1;
};

Decoded DecodeHeif(Bytes bytes);
Decoded DecodeWebp(Bytes bytes);
Decoded DecodeAvif(Bytes bytes);
Decoded DecodeTiff(Bytes bytes);

// Throws pictures::PictureError when a header declares no pixels or more
// than kDecodeBudget (or pictures::kMaxSide on a side).
void CheckDeclaredSize(std::int64_t width, std::int64_t height);

// The orientation an EXIF block holds, 1 when none: the block as HEIF and
// AVIF keep it (a four-byte offset to the TIFF header first), as WebP does
// (the TIFF header at once) or as JPEG does ("Exif\0\0" first).
int ExifOrientation(Bytes exif);

// A library's message on one line: line breaks inside become "; ", those
// at the end go.
std::string OneLine(std::string message);


// The EXIF orientation that does what a HEIF 'irot' (angle x 90 degrees
// anti-clockwise) does.
int OrientationOfRotation(int quarterTurnsAntiClockwise);

}  // namespace photos::detail
