// Reading single pixels of the X screen, for benchmarks that wait for a
// picture to appear: one connection kept open, and a 1 x 1 XGetImage per
// pixel, cheap enough to poll.
#pragma once

#include "platform/gdi/gdi.h"

typedef struct _XDisplay Display;

namespace bench {

class ScreenProbe {
 public:
  // On the server DISPLAY names. Throws std::runtime_error without one.
  ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;
  ~ScreenProbe();

  // The root window's pixel at (x, y) as 0xFFRRGGBB.
  gdi::Pixel At(int x, int y);

 private:
  Display* display_ = nullptr;
};

// Whether two pixels differ by at most tolerance in each of red, green, blue.
bool Near(gdi::Pixel a, gdi::Pixel b, int tolerance);

}  // namespace bench
