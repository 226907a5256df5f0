// A picture turned and mirrored as an EXIF orientation tag says it was
// taken, so that it shows upright. Shared by every decoder that reads the
// tag or a file's own rotation.
#pragma once

#include "raster/raster.h"

namespace raster {

// bmp as shown for EXIF orientation 1..8 (5..8 swap the sides); any other
// value leaves it as it is. Colours only: a mask is not carried over.
Bitmap Oriented(Bitmap bmp, int orientation);

}  // namespace raster
