// The libjpeg decoder behind LoadPicture on Linux; internal to
// platform/pictures/qt.
#pragma once

#include <string>

#include "platform/pictures/picture.h"

namespace pictures {

raster::Bitmap DecodeJpegFile(const std::string& path, SizeHint hint, PictureSize* natural);

}  // namespace pictures
