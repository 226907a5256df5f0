#include "transitions/strips.h"

#include <algorithm>
#include <array>

#include "raster/arith.h"

namespace slidesaver {

void TSlide::Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
                  raster::Canvas& image, const raster::Canvas& source) {
  ImageWidth = image.Width();
  ImageHeight = image.Height();
  StepsLeft = steps;
  X = x0;
  Y = y0;
  DX = dx;
  DY = dy;
  Left = left;
  Right = right;
  Top = top;
  Bottom = bottom;
  Source = &source;
  Target = &image;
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

bool TSlide::Step(bool shown) {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  X += DX;
  Y += DY;
  const SlideCopy now = SlideCopyAt(X, Y, Left, Top, Right, Bottom);
  if (!now.visible) return StepsLeft > 0;
  const SlideCopy next =
      shown || StepsLeft == 0 ? SlideCopy{} : SlideCopyAt(X + DX, Y + DY, Left, Top, Right, Bottom);
  const raster::Rect& r = now.dest;
  const raster::Rect keep = next.visible ? raster::Intersect(r, next.dest) : raster::Rect{};
  if (keep.Empty()) {
    Target->CopyRect(r, *Source, now.src);
    return StepsLeft > 0;
  }
  // Source and destination have the same size: the copy is a shift, and a
  // piece of it is the same shift of a piece.
  const int dx = now.src.left - r.left, dy = now.src.top - r.top;
  for (const raster::Rect& p : AroundHole(r, keep)) {
    if (!p.Empty()) Target->CopyRect(p, *Source, {p.left + dx, p.top + dy, p.right + dx, p.bottom + dy});
  }
  return StepsLeft > 0;
}

void TFold::Init(int x0, int y0, int sizeX, int sizeY, int steps, double dx, double dy, raster::Canvas& image,
                 const raster::Canvas& source) {
  ImageWidth = image.Width();
  ImageHeight = image.Height();
  StepsLeft = steps;
  X = x0;
  Y = y0;
  SizeX = sizeX;
  SizeY = sizeY;
  DX = dx;
  DY = dy;
  Source = &source;
  Target = &image;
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

bool TFold::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  const bool more = StepsLeft > 0;
  const double x1 = X + SizeX, y1 = Y + SizeY;
  const raster::Rect r{raster::Round(std::min(X, x1)), raster::Round(std::min(Y, y1)), raster::Round(std::max(X, x1)),
                    raster::Round(std::max(Y, y1))};
  // Only the edges are tested: a fold wider than the image with both edges
  // outside it counts as off screen.
  const auto within = [](double v, int size) { return 0 <= v && v <= size; };
  const bool visible = (within(X, ImageWidth) || within(x1, ImageWidth)) &&
                       (within(Y, ImageHeight) || within(y1, ImageHeight));
  if (visible) {
    if (SkipPainted) {
      CopyInPlaceExcept(*Target, *Source, r, painted_);
      painted_ = r;
    } else {
      Target->CopyRect(r, *Source, r);
    }
  }
  X += DX;
  Y += DY;
  return more;
}

bool StepStrips(std::span<std::optional<TSlide>> slides, std::span<std::optional<TFold>> folds, bool shown) {
  bool any = false;
  for (std::optional<TSlide>& s : slides) {
    if (!s) break;
    any = s->Step(shown) || any;
  }
  for (std::optional<TFold>& f : folds) {
    if (!f) break;
    any = f->Step() || any;
  }
  return any;
}

std::int64_t StripFrameCount(std::span<const std::optional<TSlide>> slides,
                             std::span<const std::optional<TFold>> folds) {
  std::int64_t most = 1;
  for (const std::optional<TSlide>& s : slides) {
    if (!s) break;
    most = std::max<std::int64_t>(most, s->StepsLeft);
  }
  for (const std::optional<TFold>& f : folds) {
    if (!f) break;
    most = std::max<std::int64_t>(most, f->StepsLeft);
  }
  return most;
}

bool StepFolds(std::span<std::optional<TFold>> folds) {
  return StepStrips({}, folds.first(std::min<std::size_t>(folds.size(), kSteppedFoldSlots)));
}

}  // namespace slidesaver
