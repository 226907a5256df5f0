#include "slideshow/input.h"

#include <cstdlib>

namespace slidesaver {

bool InputEndsSaver(const forms::Message& m, raster::Point startPos) {
  switch (m.message) {
    case forms::WM_MOUSEMOVE: {
      const int x = static_cast<int>(m.lParam & 0xffff);
      const int y = static_cast<int>((m.lParam >> 16) & 0xffff);
      return std::abs(x - startPos.x) > kMouseJitter || std::abs(y - startPos.y) > kMouseJitter;
    }
    case forms::WM_ACTIVATE:
    case forms::WM_ACTIVATEAPP:
    case forms::WM_NCACTIVATE:
    case forms::WM_KEYDOWN:
    case forms::WM_KEYUP:
    case forms::WM_SYSKEYDOWN:
    case forms::WM_SYSKEYUP:
    case forms::WM_LBUTTONDOWN:
    case forms::WM_RBUTTONDOWN:
    case forms::WM_MBUTTONDOWN: return true;
    default: return false;
  }
}

}  // namespace slidesaver
