// Effects 71 to 76: the new picture revealed inside (or, for 72, outside) a
// growing or shrinking ellipse. The shapes are rounded rectangles whose
// corner ellipse is as large as the image; the edge kinds 73 to 76 then shrink
// the corner ellipse to nothing so the last shapes are plain rectangles.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "transitions/regions.h"

namespace slidesaver {

namespace {

using raster::Region;

// The system's rounded-rectangle region, for an image of w x h. With a great
// many steps the centred shapes grow far beyond the image; an edge more than
// the image's size outside it is drawn in to that distance, which leaves every
// pixel of the image as it was (the rounded corners reach at most half the
// image's size in from the edges) and keeps the region's size bounded.
Region RoundRectRegion(std::int64_t w, std::int64_t h, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                       std::int64_t y2, std::int64_t ew, std::int64_t eh) {
  const std::int64_t far = 2 * (w + h) + 2;
  auto inX = [&](std::int64_t x) { return static_cast<int>(std::clamp(x, -far, w + far)); };
  auto inY = [&](std::int64_t y) { return static_cast<int>(std::clamp(y, -far, h + far)); };
  return Region::FromRoundRect({inX(x1), inY(y1), inX(x2), inY(y2)}, static_cast<int>(ew),
                               static_cast<int>(eh));
}

// Size of the corner ellipse along an axis of length len in the second phase:
// len - Ceil((i - 0.9 N) * (len / N) * 2), never below 0. Worked out exactly,
// as (10 i - 9 N) * len / (5 N).
std::int64_t ShrinkingCorner(std::int64_t len, std::int64_t i, std::int64_t n) {
  return std::max<std::int64_t>(0, len - CeilDiv((10 * i - 9 * n) * len, 5 * n));
}

// The region of frame i for kind; no region for the empty first frames.
std::optional<Region> FrameRegion(int kind, std::int64_t w, std::int64_t h, std::int64_t n, std::int64_t i) {
  if (kind == 1 && i == 0) return std::nullopt;
  const std::int64_t cx = w / 2, cy = h / 2;
  const std::int64_t sx = CeilDiv(w, n), sy = CeilDiv(h, n);
  switch (kind) {
    case 1: return RoundRectRegion(w, h, cx - i * sx, cy - i * sy, cx + i * sx, cy + i * sy, w, h);
    case 2: {
      // J = Round(N / 1.5 - i), exactly: the nearest integer to (2N - 3i) / 3,
      // which is never a half.
      const std::int64_t num = 2 * n - 3 * i;
      const std::int64_t j = num >= 0 ? (num + 1) / 3 : -((-num + 1) / 3);
      return Region::Combine(RoundRectRegion(w, h, cx - j * sx, cy - j * sy, cx + j * sx, cy + j * sy, w, h),
                             RoundRectRegion(w, h, 0, 0, w, h, 0, 0), raster::CombineMode::Xor);
    }
    default: break;
  }
  if (i == 0) return std::nullopt;
  switch (kind) {
    case 3:
      if (i * sx <= w) return RoundRectRegion(w, h, -i * sx, 0, i * sx, h + 1, w, h);
      return RoundRectRegion(w, h, -w, 0, w, h + 1, ShrinkingCorner(w, i, n), ShrinkingCorner(h, i, n));
    case 4:
      if (i * sx <= w) return RoundRectRegion(w, h, w - i * sx, 0, w + i * sx, h + 1, w, h);
      return RoundRectRegion(w, h, 0, 0, 2 * w, h + 1, ShrinkingCorner(w, i, n), ShrinkingCorner(h, i, n));
    case 5: {
      // Counted with one row more, so the last row is inside the shape.
      const std::int64_t h1 = h + 1, sy1 = CeilDiv(h1, n);
      if (i * sy1 <= h1) return RoundRectRegion(w, h, 0, -i * sy1, w + 1, i * sy1, w, h1);
      return RoundRectRegion(w, h, 0, -h1, w + 1, h1, ShrinkingCorner(w, i, n), ShrinkingCorner(h1, i, n));
    }
    case 6:
      if (i * sy <= h) return RoundRectRegion(w, h, 0, h - i * sy, w + 1, h + i * sy, w, h);
      return RoundRectRegion(w, h, 0, 0, w + 1, 2 * h, ShrinkingCorner(w, i, n), ShrinkingCorner(h, i, n));
    default: return std::nullopt;
  }
}

// Whether frame i is the last one: i > N / 1.5 for the centred kinds,
// i > 1.5 N for the edge kinds.
bool LastFrame(int kind, std::int64_t n, std::int64_t i) { return kind <= 2 ? 3 * i > 2 * n : 2 * i > 3 * n; }

// Frames 0 up to the first one that LastFrame ends on.
std::int64_t FrameCount(int kind, std::int64_t n) {
  if (n < 0) return 1;
  return (kind <= 2 ? 2 * n / 3 : 3 * n / 2) + 2;
}

}  // namespace

void EllipseEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int kind) {
  const std::int64_t n = frames.Steps();
  frames.Plan(FrameCount(kind, n));
  RegionCopier copier(frames, image, source);
  std::int64_t i = 0;
  bool done = false;
  while (!frames.Aborted() && !done) {
    copier.Copy(FrameRegion(kind, w, h, n, i));
    done = LastFrame(kind, n, i);
    ++i;
    frames.Pause();
  }
}

}  // namespace slidesaver
