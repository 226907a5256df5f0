// Photo files for the conversion's tests, made by Debian's own encoders
// (heif-enc, cwebp, avifenc, ppm2tiff/tiffcp/raw2tiff/tiffset, exiftool)
// from four solid quadrants, whose places and colours still show after
// lossy coding which way a picture was turned.
#pragma once

#include <string>
#include <vector>

#include "raster/raster.h"

namespace slidesaver::testing {

// Red, green, blue and white from the top left, row by row.
inline constexpr raster::Pixel kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu,
                               kWhite = 0xffffffffu, kClear = 0x00000000u;

// w x h, the four quadrants top left, top right, bottom left, bottom right.
raster::Bitmap Quadrants(int w, int h, const raster::Pixel (&colours)[4]);

// Runs the commands one after the other in dir after putting in their
// words: %png (the quadrants as an opaque PNG), %apng (with the bottom
// right one transparent), %ppm, %raw16 (16-bit samples, native byte
// order), %tmp (a scratch file) and %out (the file made, dir/name).
// Returns "" or what went wrong.
std::string MakePhoto(const std::string& dir, const std::string& name, int w, int h,
                      const std::vector<std::vector<std::string>>& commands);

// Compares the colours at the middle of each quadrant (alpha included) with
// a tolerance for lossy coding; "" when they match, else what differs.
std::string QuadrantsDiffer(const raster::Bitmap& bmp, const raster::Pixel (&expected)[4],
                            int tolerance = 48);

}  // namespace slidesaver::testing
