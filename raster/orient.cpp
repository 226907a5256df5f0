/*
 * Returns the picture turned for display by pulling each output pixel from its source position;
 * orientations 5 to 8 swap width and height. For 6, out(x, y) = in(y, h - 1 - x), so the source's
 * bottom-left pixel becomes the top-left.
 */
#include "raster/orient.h"

namespace raster {

Bitmap Oriented(Bitmap bmp, int orientation) {
  // Orientation 1 and unknown values return bmp itself, mask included.
  if (orientation <= 1 || orientation > 8) return bmp;
  const int w = bmp.Width(), h = bmp.Height();
  const bool swaps = orientation >= 5;
  Bitmap out(swaps ? h : w, swaps ? w : h);
  for (int y = 0; y < out.Height(); ++y) {
    Pixel* row = out.Row(y);
    for (int x = 0; x < out.Width(); ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
      }
      row[x] = bmp.At(sx, sy);
    }
  }
  return out;
}

}  // namespace raster
