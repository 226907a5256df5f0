// Run-length encoded Windows bitmaps (8 and 4 bits a pixel), decoded by our
// own code on every system: their codes may jump over pixels or end the
// bitmap early, and Qt's reader leaves what they skip as stale memory while
// Wine's imaging component leaves it undefined. Skipped pixels take the
// palette's first colour. Internal to platform/pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "raster/raster.h"

namespace pictures {

// The picture when bytes hold a run-length encoded bitmap; nullopt for any
// other bitmap, which the system's decoder reads. Runs after PrecheckBmp,
// which has checked the size against the budget and that the data reaches
// the last row.
std::optional<raster::Bitmap> DecodeRunLengthBmp(std::span<const std::uint8_t> bytes);

}  // namespace pictures
