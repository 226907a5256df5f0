#include "transitions/strips.h"

#include <algorithm>

#include "platform/gdi/arith.h"

namespace slidesaver {

void TSlide::Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
                  gdi::Canvas& image, const gdi::Canvas& source) {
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
    const int start = gdi::Round(offset + lo);
    return {start, hi, lo, lo + hi - start, hi >= start};
  }
  const int end = gdi::Round(offset + hi);
  return {lo, end, lo + hi - end, hi, end >= lo};
}

}  // namespace

bool TSlide::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  X += DX;
  Y += DY;
  const Extent h = SlideExtent(X, Left, Right);
  const Extent v = SlideExtent(Y, Top, Bottom);
  if (h.visible && v.visible) {
    const gdi::Rect dest{std::min(h.dst0, h.dst1), std::min(v.dst0, v.dst1), std::max(h.dst0, h.dst1),
                         std::max(v.dst0, v.dst1)};
    const gdi::Rect src{std::min(h.src0, h.src1), std::min(v.src0, v.src1), std::max(h.src0, h.src1),
                        std::max(v.src0, v.src1)};
    Target->CopyRect(dest, *Source, src);
  }
  return StepsLeft > 0;
}

void TFold::Init(int x0, int y0, int sizeX, int sizeY, int steps, double dx, double dy, gdi::Canvas& image,
                 const gdi::Canvas& source) {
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

void CopyInPlaceExcept(gdi::Canvas& image, const gdi::Canvas& source, const gdi::Rect& r,
                       const gdi::Rect& painted) {
  const gdi::Rect old = gdi::Intersect(painted, r);
  if (old.Empty()) {
    image.CopyRect(r, source, r);
    return;
  }
  // r minus old: the bands above and below it, then the pieces beside it.
  const gdi::Rect parts[] = {
      {r.left, r.top, r.right, old.top},
      {r.left, old.bottom, r.right, r.bottom},
      {r.left, old.top, old.left, old.bottom},
      {old.right, old.top, r.right, old.bottom},
  };
  for (const gdi::Rect& p : parts) {
    if (!p.Empty()) image.CopyRect(p, source, p);
  }
}

bool TFold::Step() {
  if (StepsLeft <= 0) return false;
  --StepsLeft;
  const bool more = StepsLeft > 0;
  const double x1 = X + SizeX, y1 = Y + SizeY;
  const gdi::Rect r{gdi::Round(std::min(X, x1)), gdi::Round(std::min(Y, y1)), gdi::Round(std::max(X, x1)),
                    gdi::Round(std::max(Y, y1))};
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

bool StepStrips(std::span<std::optional<TSlide>> slides, std::span<std::optional<TFold>> folds) {
  bool any = false;
  for (std::optional<TSlide>& s : slides) {
    if (!s) break;
    any = s->Step() || any;
  }
  for (std::optional<TFold>& f : folds) {
    if (!f) break;
    any = f->Step() || any;
  }
  return any;
}

bool StepFolds(std::span<std::optional<TFold>> folds) {
  return StepStrips({}, folds.first(std::min<std::size_t>(folds.size(), kSteppedFoldSlots)));
}

}  // namespace slidesaver
