// The libjpeg decoder behind LoadPicture; internal to platform/pictures.
#pragma once

#include <string>

#include "platform/pictures/picture.h"

namespace pictures {

gdi::Bitmap DecodeJpegFile(const std::string& path, SizeHint hint, PictureSize* natural);

}  // namespace pictures
