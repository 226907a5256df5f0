#include "transitions/strips.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "raster/arith.h"

namespace slidesaver {

void SlidingStrip::Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right,
                        int bottom, raster::Canvas& image, const raster::Canvas& source) {
  stepsLeft_ = steps;
  x_ = x0;
  y_ = y0;
  dx_ = dx;
  dy_ = dy;
  left_ = left;
  right_ = right;
  top_ = top;
  bottom_ = bottom;
  source_ = &source;
  target_ = &image;
}

namespace {

// One axis of a slide: where the displaced content lands inside the strip
// [lo, hi) and which part of the source fills it. Source and destination
// always have the same length.
struct Extent {
  int dst0, dst1, src0, src1;
  bool visible;
};

Extent SlideExtent(double offset, int lo, int hi) {
  if (offset >= 0) {
    const int start = raster::Round(offset + lo);
    return {start, hi, lo, lo + hi - start, hi >= start};
  }
  const int end = raster::Round(offset + hi);
  return {lo, end, lo + hi - end, hi, end >= lo};
}

// r less hole, a rectangle inside it: the bands above and below the hole,
// then the pieces beside it; some may be empty.
std::array<raster::Rect, 4> AroundHole(const raster::Rect& r, const raster::Rect& hole) {
  return {{{r.left, r.top, r.right, hole.top},
           {r.left, hole.bottom, r.right, r.bottom},
           {r.left, hole.top, hole.left, hole.bottom},
           {hole.right, hole.top, r.right, hole.bottom}}};
}

// Where a slide at offset (x, y) draws, and from where; nothing when it is
// not visible on both axes.
struct SlideCopy {
  bool visible = false;
  raster::Rect dest;
  raster::Rect src;
};

SlideCopy SlideCopyAt(double x, double y, int left, int top, int right, int bottom) {
  const Extent h = SlideExtent(x, left, right);
  const Extent v = SlideExtent(y, top, bottom);
  if (!h.visible || !v.visible) return {};
  return {true,
          {std::min(h.dst0, h.dst1), std::min(v.dst0, v.dst1), std::max(h.dst0, h.dst1),
           std::max(v.dst0, v.dst1)},
          {std::min(h.src0, h.src1), std::min(v.src0, v.src1), std::max(h.src0, h.src1),
           std::max(v.src0, v.src1)}};
}

}  // namespace

bool SlidingStrip::Step(bool shown) {
  if (stepsLeft_ <= 0) return false;
  --stepsLeft_;
  x_ += dx_;
  y_ += dy_;
  const SlideCopy now = SlideCopyAt(x_, y_, left_, top_, right_, bottom_);
  if (!now.visible) return stepsLeft_ > 0;
  const SlideCopy next =
      shown || stepsLeft_ == 0 ? SlideCopy{} : SlideCopyAt(x_ + dx_, y_ + dy_, left_, top_, right_, bottom_);
  const raster::Rect& r = now.dest;
  const raster::Rect keep = next.visible ? raster::Intersect(r, next.dest) : raster::Rect{};
  if (keep.Empty()) {
    target_->CopyRect(r, *source_, now.src);
    return stepsLeft_ > 0;
  }
  // Source and destination have the same size: the copy is a shift, and a
  // piece of it is the same shift of a piece.
  const int dx = now.src.left - r.left, dy = now.src.top - r.top;
  for (const raster::Rect& p : AroundHole(r, keep)) {
    if (!p.Empty()) target_->CopyRect(p, *source_, {p.left + dx, p.top + dy, p.right + dx, p.bottom + dy});
  }
  return stepsLeft_ > 0;
}

void WipeBand::Init(int x0, int y0, int sizeX, int sizeY, int steps, double dx, double dy,
                    raster::Canvas& image, const raster::Canvas& source) {
  imageWidth_ = image.Width();
  imageHeight_ = image.Height();
  stepsLeft_ = steps;
  x_ = x0;
  y_ = y0;
  sizeX_ = sizeX;
  sizeY_ = sizeY;
  dx_ = dx;
  dy_ = dy;
  source_ = &source;
  target_ = &image;
}

void CopyInPlaceExcept(raster::Canvas& image, const raster::Canvas& source, const raster::Rect& r,
                       const raster::Rect& painted) {
  const raster::Rect old = raster::Intersect(painted, r);
  if (old.Empty()) {
    image.CopyRect(r, source, r);
    return;
  }
  for (const raster::Rect& p : AroundHole(r, old)) {
    if (!p.Empty()) image.CopyRect(p, source, p);
  }
}

bool WipeBand::Step() {
  if (stepsLeft_ <= 0) return false;
  --stepsLeft_;
  const bool more = stepsLeft_ > 0;
  const double x1 = x_ + sizeX_, y1 = y_ + sizeY_;
  const raster::Rect r{raster::Round(std::min(x_, x1)), raster::Round(std::min(y_, y1)),
                       raster::Round(std::max(x_, x1)), raster::Round(std::max(y_, y1))};
  // Only the edges are tested: a band wider than the image with both edges
  // outside it counts as off screen.
  const auto within = [](double v, int size) { return 0 <= v && v <= size; };
  const bool visible = (within(x_, imageWidth_) || within(x1, imageWidth_)) &&
                       (within(y_, imageHeight_) || within(y1, imageHeight_));
  if (visible) {
    if (skipPainted_) {
      CopyInPlaceExcept(*target_, *source_, r, painted_);
      painted_ = r;
    } else {
      target_->CopyRect(r, *source_, r);
    }
  }
  x_ += dx_;
  y_ += dy_;
  return more;
}

bool StepStrips(std::span<std::optional<SlidingStrip>> slides, std::span<std::optional<WipeBand>> bands,
                bool shown) {
  bool any = false;
  for (std::optional<SlidingStrip>& s : slides) {
    if (!s) break;
    any = s->Step(shown) || any;
  }
  for (std::optional<WipeBand>& b : bands) {
    if (!b) break;
    any = b->Step() || any;
  }
  return any;
}

std::int64_t StripFrameCount(std::span<const std::optional<SlidingStrip>> slides,
                             std::span<const std::optional<WipeBand>> bands) {
  std::int64_t most = 1;
  for (const std::optional<SlidingStrip>& s : slides) {
    if (!s) break;
    most = std::max<std::int64_t>(most, s->StepsLeft());
  }
  for (const std::optional<WipeBand>& b : bands) {
    if (!b) break;
    most = std::max<std::int64_t>(most, b->StepsLeft());
  }
  return most;
}

bool StepBands(std::span<std::optional<WipeBand>> bands) {
  return StepStrips({}, bands.first(std::min<std::size_t>(bands.size(), kSteppedBandSlots)));
}

namespace {

// Fills slots from the effect's rows; returns how many slots they fill.
template <typename Setup, std::size_t kSlots>
int FillSlots(std::span<const SetupRow<Setup>> rows, int effect, const SetupSize& size,
              std::array<Setup, kSlots>& slots) {
  std::array<bool, kSlots> made{};
  int count = 0;
  for (const SetupRow<Setup>& r : rows) {
    if (r.effect != effect) continue;
    for (int k = r.first; k <= r.last; k += r.stride) {
      const int slot = r.base + k;
      if (slot < 0 || slot >= static_cast<int>(kSlots) || made[static_cast<std::size_t>(slot)]) {
        throw std::logic_error("strip set-up rows overlap");
      }
      slots[static_cast<std::size_t>(slot)] = r.make(size, k);
      made[static_cast<std::size_t>(slot)] = true;
      count = std::max(count, slot + 1);
    }
  }
  if (std::count(made.begin(), made.begin() + count, true) != count) {
    throw std::logic_error("strip set-up rows leave a slot empty");
  }
  return count;
}

}  // namespace

StripSetups MakeStripSetups(const StripFamily& family, int effect, int w, int h, int n) {
  StripSetups s;
  const SetupSize size{w, h, n};
  s.slideCount = FillSlots(family.slides, effect, size, s.slides);
  s.bandCount = FillSlots(family.bands, effect, size, s.bands);
  if (s.slideCount == 0 && s.bandCount == 0) throw std::invalid_argument("no strip effect of this number");
  return s;
}

}  // namespace slidesaver
