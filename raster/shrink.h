// A bitmap made smaller without flicker: each pixel the rounded mean of the
// area of the source it covers, so fine detail fades instead of being
// sampled away. For thumbnails, previews and panes.
#pragma once

#include "raster/raster.h"

namespace raster {

// source at width x height (opaque). Made larger, pixels repeat; an empty
// source gives a black bitmap of that size.
Bitmap Shrink(const Bitmap& source, int width, int height);

}  // namespace raster
