// Which input ends the saver.
#include <gtest/gtest.h>

#include "slideshow/input.h"

namespace slidesaver {
namespace {

TEST(InputEndsSaver, TheMessageTable) {
  const raster::Point start{100, 200};
  struct Case {
    unsigned message;
    std::int64_t lParam;
    bool ends;
  };
  const Case cases[] = {
      {forms::WM_ACTIVATE, 0, true},
      {forms::WM_ACTIVATEAPP, 0, true},
      {forms::WM_NCACTIVATE, 0, true},
      {forms::WM_KEYDOWN, 0, true},
      {forms::WM_KEYUP, 0, true},
      {forms::WM_SYSKEYDOWN, 0, true},
      {forms::WM_SYSKEYUP, 0, true},
      {forms::WM_LBUTTONDOWN, 0, true},
      {forms::WM_RBUTTONDOWN, 0, true},
      {forms::WM_MBUTTONDOWN, 0, true},
      {514 /* WM_LBUTTONUP */, 0, false},
      {522 /* WM_MOUSEWHEEL */, 0, false},
      {15 /* WM_PAINT */, 0, false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(100, 200), false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(105, 195), false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(95, 205), false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(106, 200), true},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(94, 200), true},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(100, 206), true},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(100, 194), true},
      // Positions are unsigned halves: a pointer left of the screen reads far right.
      {forms::WM_MOUSEMOVE, forms::MakeLParam(-1, 200), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputEndsSaver({c.message, 0, c.lParam}, start), c.ends)
        << "message " << c.message << " lParam " << c.lParam;
  }
}

}  // namespace
}  // namespace slidesaver
