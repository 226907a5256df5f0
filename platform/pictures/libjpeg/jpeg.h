// JPEG through libjpeg alone, from the picture's bytes: the Linux decoder
// behind DecodePicture, and the JPEG encoder. Internal to platform/pictures.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pictures/picture.h"

namespace pictures {

raster::Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes, SizeHint hint, PictureSize* natural);

}  // namespace pictures
