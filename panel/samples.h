// The two sample pictures the panel's effect preview moves between, painted
// in code: white clouds in a blue sky, and an orange sunset over water.
#pragma once

#include "raster/raster.h"
#include "transitions/trans.h"

namespace slidesaver {

raster::Bitmap CloudsPicture(int width, int height);
raster::Bitmap SunsetPicture(int width, int height);

// The effect preview: effect moves the image to next in 32 steps with every
// frame shown 50 ms apart, slow enough to see what the effect does. The
// panel and slidesaver-maker both play it.
inline constexpr int kPreviewDelay = 50;
inline constexpr int kPreviewSteps = 32;
void PlayEffectPreview(TransitionRun& run, raster::Canvas& image, const raster::Bitmap& next, int effect);

}  // namespace slidesaver
