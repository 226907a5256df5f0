// Effects 77 to 95: every frame builds a clipping region out of triangles
// (diagonal wipes, wedges turning about the centre or a corner, a grid of
// growing triangles, diamonds) and copies the new picture through it. Each
// frame's region is made from the frame index alone; what earlier frames
// copied simply stays on the image.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "raster/arith.h"
#include "transitions/regions.h"

namespace slidesaver {

using raster::Point;
using raster::Region;

Region Triangle(int x1, int y1, int x2, int y2, int x3, int y3) {
  const raster::Triangle t{{x1, y1}, {x2, y2}, {x3, y3}};
  return Region::FromTriangles({&t, 1});
}

void AddRegion(Region& region, Region&& extra) {
  region = Region::Combine(region, extra, raster::CombineMode::Or);
  extra = Region();
}

void CopyThroughRegion(raster::Canvas& image, const raster::Canvas& source, Region&& region) {
  image.IntersectClip(std::move(region));
  const raster::Rect box = image.ClipBox();
  image.CopyRect(box, source, box);
  image.RemoveClip();
  region = Region();
}

void RegionCopier::Copy(std::optional<Region> region) {
  if (kept_ && region) {
    AddRegion(*kept_, std::move(*region));
  } else if (region) {
    kept_ = std::move(region);
  }
  if (!kept_ || !frames_.Shown()) return;
  if (!frames_.Clocked()) {
    CopyThroughRegion(image_, source_, std::move(*kept_));
  } else if (!painted_) {
    CopyThroughRegion(image_, source_, Region(*kept_));
    painted_ = std::move(kept_);
  } else {
    CopyThroughRegion(image_, source_, Region::Combine(*kept_, *painted_, raster::CombineMode::Diff));
    AddRegion(*painted_, std::move(*kept_));
  }
  kept_.reset();
}

int CeilDiv(std::int64_t a, std::int64_t b) {
  if (b == 0) throw TransitionFailure("division by zero");
  std::int64_t q = a / b;
  if (a % b != 0 && ((a < 0) == (b < 0))) ++q;
  return static_cast<int>(q);
}

namespace {

using Tri = raster::Triangle;

// The triangles of one frame, united.
Region Union(std::initializer_list<Tri> triangles) {
  return Region::FromTriangles({triangles.begin(), triangles.size()});
}

struct Frame {
  std::int64_t w, h, n, i;
  int W2() const { return static_cast<int>(w / 2); }
  int H2() const { return static_cast<int>(h / 2); }
  Point C() const { return {W2(), H2()}; }
  // Ceil(k * i * len / N) for the legs a, b (k = 1) and A2, B2 (k = 2).
  int Leg(std::int64_t k, std::int64_t len) const { return CeilDiv(k * i * len, n); }
};

// The grid of growing triangles (kind 11): an extra triangle at the origin,
// then one at every point of a 7 x 7 lattice including both edges. All are
// the same triangle moved by whole pixels; the one at the origin is the
// lattice's first.
Region TriangleGrid(const Frame& f, std::int64_t count) {
  const double wf = static_cast<double>(f.w), hf = static_cast<double>(f.h);
  const double c = static_cast<double>(count), i = static_cast<double>(f.i);
  const int u = raster::Ceil(FDiv(FDiv(i * wf, c), 3.0));
  const int v = raster::Ceil(FDiv(FDiv(i * hf, c), 3.0));
  std::array<Tri, 49> grid;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const int x = static_cast<int>(f.w * static_cast<std::int64_t>(k % 7) / 6);
    const int y = static_cast<int>(f.h * static_cast<std::int64_t>(k / 7) / 6);
    grid[k] = {{x, y}, {x, y + v}, {x + u, y}};
  }
  return Region::FromTriangles(grid);
}

// One clock hand (kinds 7 and 8): the wedge of the quarter that frame i is in.
Region ClockHand(const Frame& f, bool clockwise) {
  const int w = static_cast<int>(f.w), h = static_cast<int>(f.h);
  const Point c = f.C();
  const std::int64_t q = 4 * f.i;  // compared with N, 2N, 3N: the quarter marks times 4
  // Ceil(len * t) with t = (4 i - k N) / N the part of quarter k + 1 swept.
  auto swept = [&](std::int64_t len, std::int64_t k) { return CeilDiv(len * (q - k * f.n), f.n); };
  if (q <= f.n) {
    return clockwise ? Union({{{0, 0}, c, {CeilDiv(q * f.w, f.n), 0}}})
                     : Union({{{0, 0}, c, {0, CeilDiv(q * f.h, f.n)}}});
  }
  if (q <= 2 * f.n) {
    return clockwise ? Union({{{w, 0}, c, {w, swept(h, 1)}}}) : Union({{{0, h}, c, {swept(w, 1), h}}});
  }
  if (q <= 3 * f.n) {
    return clockwise ? Union({{{w, h}, c, {w - swept(w, 2), h}}})
                     : Union({{{w, h}, c, {w, h - swept(h, 2)}}});
  }
  return clockwise ? Union({{{0, h}, c, {0, h - swept(h, 3)}}}) : Union({{{w, 0}, c, {w - swept(w, 3), 0}}});
}

// The spinning triangle (kind 9): one radian per frame on a growing ellipse
// whose horizontal semi-axis follows the height and vertical one the width.
Region SpinningTriangle(const Frame& f) {
  const double theta = static_cast<double>(f.i);
  const double rh = FDiv(static_cast<double>(f.i * f.h), static_cast<double>(f.n));
  const double rw = FDiv(static_cast<double>(f.i * f.w), static_cast<double>(f.n));
  const Point c = f.C();
  const Point v1{c.x + raster::Round(std::cos(theta) * rh), c.y + raster::Round(std::sin(theta) * rw)};
  const double ahead = theta + std::numbers::pi / 2;
  const Point v2{c.x + raster::Round(std::cos(ahead) * rh), c.y + raster::Round(std::sin(ahead) * rw)};
  return Union({{c, v1, v2}});
}

// A sweep about one corner (kinds 12 to 15): the moving point runs along an
// edge of length L, then along the next edge.
Region CornerSweep(const Frame& f, int kind) {
  const int w = static_cast<int>(f.w), h = static_cast<int>(f.h);
  const std::int64_t s = f.w + f.h;
  const int p = CeilDiv(f.i * s, f.n), before = CeilDiv((f.i - 1) * s, f.n);
  const int l = (kind == 12 || kind == 14) ? w : h;
  const int r = p - l;
  // The first phase, the frame in which the point passes the far corner, and
  // the second phase, one row each.
  const std::array<std::array<Tri, 3>, 4> rows{{
      {{{{0, 0}, {0, h}, {p, 0}}, {{0, 0}, {0, h}, {w, 0}}, {{w, 0}, {0, h}, {w, r}}}},
      {{{{w, h}, {0, h}, {w, h - p}}, {{0, h}, {w, h}, {w, 0}}, {{w, 0}, {0, h}, {w - r, 0}}}},
      {{{{w, h}, {w, 0}, {w - p, h}}, {{w, h}, {w, 0}, {0, h}}, {{0, h}, {w, 0}, {0, h - r}}}},
      {{{{0, 0}, {w, 0}, {0, p}}, {{w, 0}, {0, 0}, {0, h}}, {{0, h}, {w, 0}, {r, h}}}},
  }};
  const int phase = p <= l ? 0 : (before <= l ? 1 : 2);
  return Union({rows[static_cast<std::size_t>(kind - 12)][static_cast<std::size_t>(phase)]});
}

Region FrameRegion(const Frame& f, int kind, std::int64_t count) {
  const int w = static_cast<int>(f.w), h = static_cast<int>(f.h);
  const int w2 = f.W2(), h2 = f.H2();
  const Point c = f.C();
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4: {
      const int a2 = f.Leg(2, f.w), b2 = f.Leg(2, f.h);
      switch (kind) {
        case 1: return Union({{{0, 0}, {0, b2}, {a2, 0}}});
        case 2: return Union({{{w, 0}, {w, b2}, {w - a2, 0}}});
        case 3: return Union({{{w, h}, {w, h - b2}, {w - a2, h}}});
        default: return Union({{{0, h}, {0, h - b2}, {a2, h}}});
      }
    }
    case 7: return ClockHand(f, true);
    case 8: return ClockHand(f, false);
    case 9: return SpinningTriangle(f);
    case 11: return TriangleGrid(f, count);
    case 12:
    case 13:
    case 14:
    case 15: return CornerSweep(f, kind);
    default: break;
  }
  const int a = f.Leg(1, f.w), b = f.Leg(1, f.h);
  switch (kind) {
    case 5:
      return Union(
          {{{0, 0}, c, {a, 0}}, {{0, h}, c, {0, h - b}}, {{w, h}, c, {w - a, h}}, {{w, 0}, c, {w, b}}});
    case 6:
      return Union(
          {{{w, 0}, c, {w - a, 0}}, {{0, 0}, c, {0, b}}, {{0, h}, c, {a, h}}, {{w, h}, c, {w, h - b}}});
    case 10: return Union({{{0, 0}, {0, h}, {a, h - b}}, {{w, h}, {w, 0}, {w - a, b}}});
    case 16:
      return Union({{{0, 0}, {0, b}, {a, 0}},
                    {{w, 0}, {w, b}, {w - a, 0}},
                    {{w, h}, {w, h - b}, {w - a, h}},
                    {{0, h}, {0, h - b}, {a, h}}});
    case 17:
      return Union({{c, {w2, h2 - b}, {w2 - a, h2}},
                    {c, {w2, h2 - b}, {w2 + a, h2}},
                    {c, {w2, h2 + b}, {w2 + a, h2}},
                    {c, {w2, h2 + b}, {w2 - a, h2}}});
    case 18: return Union({{{0, 0}, {0, b}, {a, 0}}, {{w, h}, {w, h - b}, {w - a, h}}});
    case 19: return Union({{{w, 0}, {w, b}, {w - a, 0}}, {{0, h}, {0, h - b}, {a, h}}});
    default: return Region();
  }
}

}  // namespace

void RegionEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int kind) {
  const std::int64_t n = frames.Steps();
  // Kind 11 ends with one frame at i = N + 1 once its grid is complete.
  const std::int64_t count = kind == 11 ? raster::Ceil(n / 2.0) : 0;
  // Frames i = 0..N; kind 11 leaves out those past its count but the last.
  const std::int64_t all = std::max<std::int64_t>(0, n + 1);
  frames.Plan(kind == 11 && count + 1 <= n ? count + 2 : all);
  RegionCopier copier(frames, image, source);
  std::int64_t i = 0;
  while (!frames.Aborted() && i <= n) {
    if (kind == 11 && i > count) i = n + 1;
    copier.Copy(FrameRegion({w, h, n, i}, kind, count));
    ++i;
    frames.Pause();
  }
}

}  // namespace slidesaver
