// The render tool's built-in sample pictures, drawn in code at any size: two
// colourful, clearly different scenes, so every transition shows which
// picture is which and where each part of it went.
#pragma once

#include "raster/raster.h"

namespace tools {

// which 1: a daytime landscape (the old picture); 2: an evening target
// board with an arrow pointing right (the new picture).
raster::Bitmap SamplePicture(int which, int width, int height);

}  // namespace tools
