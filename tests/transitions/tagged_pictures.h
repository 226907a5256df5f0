// Pictures whose every pixel tells which picture it came from and where, so
// a test can say of any pixel on the image whether it is old or new and from
// which place it was copied.
#pragma once

#include <functional>

#include "raster/raster.h"

namespace slidesaver::testing {

constexpr raster::Pixel kNewTag = 0x800000u;

// x and y below 2048.
inline raster::Pixel Tagged(int x, int y, bool isNew) {
  return 0xff000000u | (isNew ? kNewTag : 0u) | (static_cast<raster::Pixel>(y) << 11) |
         static_cast<raster::Pixel>(x);
}
inline bool IsNew(raster::Pixel p) { return (p & kNewTag) != 0; }
inline int TagX(raster::Pixel p) { return static_cast<int>(p & 0x7ffu); }
inline int TagY(raster::Pixel p) { return static_cast<int>((p >> 11) & 0x7ffu); }

inline raster::Bitmap TaggedPicture(int w, int h, bool isNew) {
  raster::Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.Set(x, y, Tagged(x, y, isNew));
  }
  return b;
}

// How many pixels of b satisfy pred(x, y, pixel).
inline int CountWhere(const raster::Bitmap& b, const std::function<bool(int, int, raster::Pixel)>& pred) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y) {
    const raster::Pixel* row = b.Row(y);
    for (int x = 0; x < b.Width(); ++x) n += pred(x, y, row[x]) ? 1 : 0;
  }
  return n;
}

// Pixels that are not the new picture's own pixel at their place.
inline int NotNewInPlace(const raster::Bitmap& b) {
  return CountWhere(b, [](int x, int y, raster::Pixel p) { return p != Tagged(x, y, true); });
}

}  // namespace slidesaver::testing
