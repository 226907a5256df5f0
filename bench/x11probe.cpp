#include "bench/x11probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <stdexcept>

namespace bench {

ScreenProbe::ScreenProbe() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("no X server");
}

ScreenProbe::~ScreenProbe() { XCloseDisplay(display_); }

gdi::Pixel ScreenProbe::At(int x, int y) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  // The servers we start are TrueColor at depth 24: the pixel is 0xRRGGBB.
  const gdi::Pixel p = 0xff000000u | (static_cast<gdi::Pixel>(XGetPixel(image, 0, 0)) & 0xffffffu);
  XDestroyImage(image);
  return p;
}

bool Near(gdi::Pixel a, gdi::Pixel b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xff), cb = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

}  // namespace bench
