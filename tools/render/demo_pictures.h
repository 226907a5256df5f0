// The demo saver's pictures, painted in code: landscapes of different sizes
// and shapes, built from layered value noise so that skies, ridges, water and
// foliage look photographed rather than cut from flat shapes. The same
// arguments always give the same pixels.
#pragma once

#include "raster/raster.h"

namespace tools {

// A lake at sunset: clouds lit from below, hazy ridges, a tree line, and the
// whole sky mirrored in rippled water with a glitter path under the sun.
raster::Bitmap LakeAtSunset(int width, int height);

// A summer day: cumulus clouds, blue distant hills, green rolling hills with
// a rapeseed field, round trees and flowers in the grass.
raster::Bitmap SummerMeadow(int width, int height);

// Mountains under a crescent moon in flat colours (a few dozen, never more
// than 256), so that a GIF holds it exactly.
raster::Bitmap MoonlitPeaks(int width, int height);

// Rows of pines fading into morning mist, with light rays from the sun.
raster::Bitmap MistyForest(int width, int height);

// bmp reduced to width x height by averaging, its middle cropped so that the
// picture keeps its proportions.
raster::Bitmap Thumbnail(const raster::Bitmap& bmp, int width, int height);

}  // namespace tools
