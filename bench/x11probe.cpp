/*
 * Compares pixels read back from the screen, allowing each colour channel to drift by a tolerance.
 */
#include "bench/x11probe.h"

#include <cstdlib>

namespace bench {

bool Near(raster::Pixel a, raster::Pixel b, int tolerance) {
  // Shifts 0, 8 and 16 test the three low bytes only; the top byte is never compared.
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xff), cb = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

}  // namespace bench
