// Windows metafiles, WMF and EMF: their records are played onto a bitmap of
// the picture's natural size, on white. A metafile comes from a package like
// any other picture, so every size, count, offset and object index in it is
// checked before use, and the drawing it may ask for is bounded. Internal
// to platform/pictures (and its fuzz targets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pictures/picture.h"

namespace pictures {

// Larger metafiles are refused before they are played.
inline constexpr std::size_t kMaxMetafileBytes = 64u << 20;

// A placeable WMF is drawn at its bounding box in its units per inch, shown
// at 96 pixels per inch; one without that header at its window extent in
// pixels. Throws PictureError.
raster::Bitmap DecodeWmf(std::span<const std::uint8_t> data);

// An EMF is drawn at its frame (hundredths of a millimetre) at 96 pixels
// per inch. Throws PictureError.
raster::Bitmap DecodeEmf(std::span<const std::uint8_t> data);

// Decodes bytes of at most kMaxMetafileBytes as format, Wmf or Emf.
raster::Bitmap DecodeMetafile(std::span<const std::uint8_t> data, PictureFormat format);

}  // namespace pictures
