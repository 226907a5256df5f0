// Effects 101 to 108: a block an eighth of the picture wide and high travels
// along a rectangular spiral and copies the new picture wherever it passes.
// Effect 101 winds inward from the top-left corner; 102 to 108 are one effect
// that winds outward from the centre.
#include <cstdint>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

// The block's path: where it is, where it turns, and when it is done.
class Spiral {
 public:
  Spiral(int w, int h, int n, bool inward)
      : inward_(inward),
        bw_(raster::Ceil(w / 8.0)),
        bh_(raster::Ceil(h / 8.0)),
        // The pace follows the height alone, in both directions.
        speed_(raster::Ceil(FDiv(h, FDiv(n, 4.0)))),
        // Turning bounds for the block's top-left corner; the inward
        // spiral's lie one pixel beyond the picture's edges.
        left_(inward ? -1 : w / 2 - bw_),
        top_(inward ? -1 : h / 2 - bh_),
        right_(inward ? w - bw_ + 1 : w / 2),
        bottom_(inward ? h - bh_ + 1 : h / 2),
        x_(inward ? 0 : left_),
        y_(inward ? 0 : top_),
        dx_(speed_) {}

  raster::Rect Block() const { return {x_, y_, x_ + bw_, y_ + bh_}; }

  // Moves the block on; true once the spiral is complete.
  bool Advance() {
    x_ += dx_;
    y_ += dy_;
    // After each run the bound just passed moves a block inward, or outward.
    const int grow = inward_ ? 1 : -1;
    if (x_ >= right_ && dx_ > 0) {
      top_ += grow * bh_;
      x_ = right_;
      dy_ = dx_;
      dx_ = 0;
    } else if (y_ >= bottom_ && dy_ > 0) {
      right_ -= grow * bw_;
      y_ = bottom_;
      dx_ = -dy_;
      dy_ = 0;
    } else if (x_ <= left_ && dx_ < 0) {
      bottom_ -= grow * bh_;
      x_ = left_;
      dy_ = dx_;
      dx_ = 0;
    } else if (y_ <= top_ && dy_ < 0) {
      left_ += grow * bw_;
      y_ = top_;
      dx_ = -dy_;
      dy_ = 0;
    }
    return inward_ ? (right_ < left_ || bottom_ < top_) : (x_ <= 0 && y_ <= 0);
  }

 private:
  bool inward_;
  int bw_, bh_, speed_;
  int left_, top_, right_, bottom_;
  int x_, y_;
  int dx_, dy_ = 0;
};

}  // namespace

void SweepEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int kind) {
  const int n = frames.Steps();
  const bool inward = kind == 1;
  // At most 4 N + 1 frames, fewer when the spiral is done first.
  const std::int64_t most = 4 * static_cast<std::int64_t>(n);
  Spiral spiral(w, h, n, inward);
  std::int64_t count = 0;
  for (Spiral path = spiral; count <= most;) {
    ++count;
    if (path.Advance()) break;
  }
  frames.Plan(count);

  std::int64_t f = 0;
  bool done = false;
  raster::Rect previous;  // the block before still shows the new picture
  while (!frames.Aborted() && !done && f <= most) {
    const raster::Rect block = spiral.Block();
    CopyInPlaceExcept(image, source, block, previous);
    previous = block;
    frames.Pause();
    done = spiral.Advance();
    ++f;
  }
}

}  // namespace slidesaver
