// Effects 101 to 108: a block an eighth of the picture wide and high travels
// along a rectangular spiral and copies the new picture wherever it passes.
// Effect 101 winds inward from the top-left corner; 102 to 108 are one effect
// that winds outward from the centre.
#include <cstdint>

#include "platform/gdi/arith.h"
#include "transitions/strips.h"
#include "transitions/trans.h"

namespace slidesaver {

void SweepEffect(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, int kind, int delay) {
  const int n = TransSteps;
  const bool inward = kind == 1;
  const int bw = gdi::Ceil(w / 8.0), bh = gdi::Ceil(h / 8.0);
  // The pace follows the height alone, in both directions.
  const int speed = gdi::Ceil(FDiv(h, FDiv(n, 4.0)));
  // Turning bounds for the block's top-left corner; the inward spiral's lie
  // one pixel beyond the picture's edges.
  int left = inward ? -1 : w / 2 - bw;
  int top = inward ? -1 : h / 2 - bh;
  int right = inward ? w - bw + 1 : w / 2;
  int bottom = inward ? h - bh + 1 : h / 2;
  int x = inward ? 0 : left, y = inward ? 0 : top;
  int dx = speed, dy = 0;
  // After each run the bound just passed moves a block inward, or outward.
  const int grow = inward ? 1 : -1;
  int f = 0;
  bool done = false;
  gdi::Rect previous;  // the block before still shows the new picture
  while (!TransAbort && !done && f <= 4 * static_cast<std::int64_t>(n)) {
    const gdi::Rect block{x, y, x + bw, y + bh};
    CopyInPlaceExcept(image, source, block, previous);
    previous = block;
    FramePause(delay);
    x += dx;
    y += dy;
    if (x >= right && dx > 0) {
      top += grow * bh;
      x = right;
      dy = dx;
      dx = 0;
    } else if (y >= bottom && dy > 0) {
      right -= grow * bw;
      y = bottom;
      dx = -dy;
      dy = 0;
    } else if (x <= left && dx < 0) {
      bottom -= grow * bh;
      x = left;
      dy = dx;
      dx = 0;
    } else if (y <= top && dy < 0) {
      left += grow * bw;
      y = top;
      dx = -dy;
      dy = 0;
    }
    ++f;
    done = inward ? (right < left || bottom < top) : (x <= 0 && y <= 0);
  }
}

}  // namespace slidesaver
