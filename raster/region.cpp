#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "raster/raster.h"

namespace raster {

// Collects rows from top to bottom and gives the canonical form: empty rows
// at either end trimmed, touching spans merged, box computed.
class RegionBuilder {
 public:
  // rows: how many rows are likely to come, each with a span or so.
  explicit RegionBuilder(int top, std::size_t rows = 0) {
    r_.top_ = top;
    r_.row_start_.reserve(rows + 1);
    r_.spans_.reserve(rows);
    r_.row_start_.push_back(0);
  }

  // Spans must come in ascending order within a row.
  void Add(int x0, int x1) {
    if (x1 <= x0) return;
    const std::size_t rowBegin = r_.row_start_.back();
    if (r_.spans_.size() > rowBegin && r_.spans_.back().x1 >= x0) {
      r_.spans_.back().x1 = std::max(r_.spans_.back().x1, x1);
    } else {
      r_.spans_.push_back({x0, x1});
    }
  }
  void EndRow() { r_.row_start_.push_back(static_cast<std::uint32_t>(r_.spans_.size())); }

  Region Finish() {
    auto& rs = r_.row_start_;
    std::size_t rows = rs.size() - 1;
    std::size_t first = 0;
    while (first < rows && rs[first] == rs[first + 1]) ++first;
    std::size_t last = rows;
    while (last > first && rs[last - 1] == rs[last]) --last;
    if (first == last) return Region();
    rs.erase(rs.begin() + static_cast<std::ptrdiff_t>(last) + 1, rs.end());
    rs.erase(rs.begin(), rs.begin() + static_cast<std::ptrdiff_t>(first));
    r_.top_ += static_cast<int>(first);
    int x0 = std::numeric_limits<int>::max();
    int x1 = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i + 1 < rs.size(); ++i) {
      if (rs[i] == rs[i + 1]) continue;
      x0 = std::min(x0, r_.spans_[rs[i]].x0);
      x1 = std::max(x1, r_.spans_[rs[i + 1] - 1].x1);
    }
    r_.box_ = {x0, r_.top_, x1, r_.top_ + static_cast<int>(rs.size() - 1)};
    return std::move(r_);
  }

 private:
  Region r_;
};

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

int ClampInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

// First pixel whose centre is at or right of x: ceil(x - 0.5).
int FirstPixelAtOrAfter(double x) { return ClampInt(static_cast<std::int64_t>(std::ceil(x - 0.5))); }

}  // namespace

Region Region::FromRect(const Rect& rect) {
  const Rect r = rect.Normalized();
  if (r.Empty()) return Region();
  RegionBuilder b(r.top, static_cast<std::size_t>(r.Height()));
  for (int y = r.top; y < r.bottom; ++y) {
    b.Add(r.left, r.right);
    b.EndRow();
  }
  return b.Finish();
}

Region Region::FromPolygon(std::span<const Point> pts, PolyFillMode mode) {
  if (pts.size() < 3) return Region();
  int ymin = pts[0].y, ymax = pts[0].y;
  for (const Point& p : pts) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  struct Crossing {
    int x;
    int dir;
  };
  std::vector<Crossing> xs;
  xs.reserve(pts.size());
  RegionBuilder b(ymin);
  for (int y = ymin; y < ymax; ++y) {
    xs.clear();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point& p0 = pts[i];
      const Point& p1 = pts[(i + 1) % pts.size()];
      if (p0.y == p1.y) continue;
      const int ya = std::min(p0.y, p1.y), yb = std::max(p0.y, p1.y);
      // The row's centre line y + 0.5 crosses edges with ya <= y < yb.
      if (y < ya || y >= yb) continue;
      // Exact first pixel right of the crossing: ceil(xc - 0.5) with
      // xc = x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0).
      const std::int64_t dy = static_cast<std::int64_t>(p1.y) - p0.y;
      const std::int64_t num = (2 * static_cast<std::int64_t>(p0.x) - 1) * dy +
                               (2 * static_cast<std::int64_t>(y) + 1 - 2 * static_cast<std::int64_t>(p0.y)) *
                                   (static_cast<std::int64_t>(p1.x) - p0.x);
      xs.push_back({ClampInt(CeilDiv(num, 2 * dy)), dy > 0 ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& c) { return a.x < c.x; });
    int wind = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += mode == PolyFillMode::Winding ? xs[i].dir : 1;
      const bool inside = mode == PolyFillMode::Winding ? wind != 0 : (wind & 1) != 0;
      if (inside) b.Add(xs[i].x, xs[i + 1].x);
    }
    b.EndRow();
  }
  return b.Finish();
}

namespace {

// The crossings of one polygon edge with the centre lines of its rows, walked
// a row at a time: the exact first pixel right of the crossing, as
// FromPolygon finds it, kept as a quotient and a remainder instead of a
// division per row.
class EdgeWalk {
 public:
  EdgeWalk() = default;
  // The edge from p to q; it crosses rows top <= y < bottom.
  EdgeWalk(Point p, Point q, int y) {
    if (p.y > q.y) std::swap(p, q);
    // ceil(xc - 0.5) with xc = p.x + (y + 0.5 - p.y) * (q.x - p.x) / (q.y - p.y),
    // the same from either end.
    den_ = 2 * (static_cast<std::int64_t>(q.y) - p.y);
    const std::int64_t dx = static_cast<std::int64_t>(q.x) - p.x;
    const std::int64_t num = (2 * static_cast<std::int64_t>(p.x) - 1) * (den_ / 2) +
                             (2 * static_cast<std::int64_t>(y) + 1 - 2 * static_cast<std::int64_t>(p.y)) * dx;
    x_ = CeilDiv(num, den_);
    rem_ = x_ * den_ - num;
    stepQ_ = FloorDiv(2 * dx, den_);
    stepR_ = 2 * dx - stepQ_ * den_;
  }
  int X() const { return ClampInt(x_); }
  void Next() {
    x_ += stepQ_;
    if (stepR_ > rem_) {
      ++x_;
      rem_ += den_ - stepR_;
    } else {
      rem_ -= stepR_;
    }
  }

 private:
  std::int64_t den_ = 1, x_ = 0, rem_ = 0, stepQ_ = 0, stepR_ = 0;
};

// One triangle's rows: the edge from its top vertex to its bottom one, and
// the two through the middle vertex, the upper one until row mid.
struct TriangleWalk {
  int top, mid, bottom;
  EdgeWalk longEdge, shortEdge;
  Point middle, low;
};

}  // namespace

Region Region::FromTriangles(std::span<const Triangle> triangles) {
  std::vector<TriangleWalk> walks;
  walks.reserve(triangles.size());
  for (const Triangle& t : triangles) {
    std::array<Point, 3> v{t.a, t.b, t.c};
    std::sort(v.begin(), v.end(), [](const Point& p, const Point& q) { return p.y < q.y; });
    if (v[0].y == v[2].y) continue;  // no row's centre line crosses it
    TriangleWalk w{v[0].y, v[1].y, v[2].y, EdgeWalk(v[0], v[2], v[0].y), {}, v[1], v[2]};
    if (w.top < w.mid) {
      w.shortEdge = EdgeWalk(v[0], v[1], w.top);
    } else {
      w.shortEdge = EdgeWalk(v[1], v[2], w.top);
    }
    walks.push_back(w);
  }
  if (walks.empty()) return Region();
  std::sort(walks.begin(), walks.end(),
            [](const TriangleWalk& p, const TriangleWalk& q) { return p.top < q.top; });
  int bottom = walks.front().bottom;
  for (const TriangleWalk& w : walks) bottom = std::max(bottom, w.bottom);
  const int top = walks.front().top;
  RegionBuilder b(top, static_cast<std::size_t>(bottom - top));
  std::vector<TriangleWalk*> active;
  std::vector<Span> spans;
  std::size_t next = 0;
  for (int y = top; y < bottom; ++y) {
    while (next < walks.size() && walks[next].top == y) active.push_back(&walks[next++]);
    spans.clear();
    for (TriangleWalk* w : active) {
      if (y == w->mid && w->top < w->mid) w->shortEdge = EdgeWalk(w->middle, w->low, y);
      const int x0 = w->longEdge.X(), x1 = w->shortEdge.X();
      if (x0 != x1) spans.push_back({std::min(x0, x1), std::max(x0, x1)});
      w->longEdge.Next();
      w->shortEdge.Next();
    }
    // Few spans a row: an insertion sort by their left ends.
    for (std::size_t i = 1; i < spans.size(); ++i) {
      for (std::size_t j = i; j > 0 && spans[j].x0 < spans[j - 1].x0; --j) std::swap(spans[j], spans[j - 1]);
    }
    for (const Span& s : spans) b.Add(s.x0, s.x1);
    b.EndRow();
    std::erase_if(active, [y](const TriangleWalk* w) { return w->bottom <= y + 1; });
  }
  return b.Finish();
}

Region Region::FromEllipse(const Rect& box) {
  const Rect r = box.Normalized();
  return FromRoundRect(r, r.Width(), r.Height());
}

Region Region::FromRoundRect(const Rect& rect, int ew, int eh) {
  const Rect r = rect.Normalized();
  if (r.Empty()) return Region();
  ew = std::min(std::abs(ew), r.Width());
  eh = std::min(std::abs(eh), r.Height());
  if (ew == 0 || eh == 0) return FromRect(r);
  const double a = ew / 2.0, bb = eh / 2.0;
  const double cyTop = r.top + bb, cyBottom = r.bottom - bb;
  RegionBuilder b(r.top, static_cast<std::size_t>(r.Height()));
  for (int y = r.top; y < r.bottom; ++y) {
    const double yc = y + 0.5;
    const double dy = yc < cyTop ? cyTop - yc : (yc > cyBottom ? yc - cyBottom : 0.0);
    double inset = 0.0;
    if (dy > 0.0) {
      const double t = dy / bb;
      inset = a - a * std::sqrt(std::max(0.0, 1.0 - t * t));
    }
    b.Add(FirstPixelAtOrAfter(r.left + inset), FirstPixelAtOrAfter(r.right - inset));
    b.EndRow();
  }
  return b.Finish();
}

Region Region::Combine(const Region& a, const Region& c, CombineMode mode) {
  if (mode == CombineMode::Copy) return a;
  auto keep = [mode](bool inA, bool inB) {
    switch (mode) {
      case CombineMode::And: return inA && inB;
      case CombineMode::Or: return inA || inB;
      case CombineMode::Xor: return inA != inB;
      case CombineMode::Diff: return inA && !inB;
      case CombineMode::Copy: break;
    }
    return inA;
  };
  if (a.Empty() && c.Empty()) return Region();
  int top, bottom;
  if (a.Empty()) {
    top = c.box_.top, bottom = c.box_.bottom;
  } else if (c.Empty()) {
    top = a.box_.top, bottom = a.box_.bottom;
  } else {
    top = std::min(a.box_.top, c.box_.top);
    bottom = std::max(a.box_.bottom, c.box_.bottom);
  }
  RegionBuilder b(top, static_cast<std::size_t>(bottom - top));
  constexpr int kInf = std::numeric_limits<int>::max();
  for (int y = top; y < bottom; ++y) {
    auto sa = a.RowSpans(y);
    auto sc = c.RowSpans(y);
    // Most rows of a union or an intersection need no edge walk: one side
    // empty, or a plain merge of two sorted lists.
    if (sa.empty() || sc.empty()) {
      if (mode != CombineMode::And) {
        for (const Span& s : sa) b.Add(s.x0, s.x1);
        if (mode != CombineMode::Diff) {
          for (const Span& s : sc) b.Add(s.x0, s.x1);
        }
      }
      b.EndRow();
      continue;
    }
    if (mode == CombineMode::Or) {
      std::size_t i = 0, j = 0;
      while (i < sa.size() || j < sc.size()) {
        const Span& s = (j == sc.size() || (i < sa.size() && sa[i].x0 <= sc[j].x0)) ? sa[i++] : sc[j++];
        b.Add(s.x0, s.x1);  // joins spans that overlap or touch the last one
      }
      b.EndRow();
      continue;
    }
    if (mode == CombineMode::And) {
      std::size_t i = 0, j = 0;
      while (i < sa.size() && j < sc.size()) {
        b.Add(std::max(sa[i].x0, sc[j].x0), std::min(sa[i].x1, sc[j].x1));
        if (sa[i].x1 < sc[j].x1) {
          ++i;
        } else {
          ++j;
        }
      }
      b.EndRow();
      continue;
    }
    // Walk both edge lists: even edges open a span, odd ones close it.
    const std::size_t na = sa.size() * 2, nc = sc.size() * 2;
    auto edgeA = [&](std::size_t k) { return k % 2 ? sa[k / 2].x1 : sa[k / 2].x0; };
    auto edgeC = [&](std::size_t k) { return k % 2 ? sc[k / 2].x1 : sc[k / 2].x0; };
    std::size_t ia = 0, ic = 0;
    bool inA = false, inC = false, out = false;
    int start = 0;
    while (ia < na || ic < nc) {
      const int x = std::min(ia < na ? edgeA(ia) : kInf, ic < nc ? edgeC(ic) : kInf);
      while (ia < na && edgeA(ia) == x) inA = !inA, ++ia;
      while (ic < nc && edgeC(ic) == x) inC = !inC, ++ic;
      const bool now = keep(inA, inC);
      if (now && !out) start = x;
      if (!now && out) b.Add(start, x);
      out = now;
    }
    b.EndRow();
  }
  return b.Finish();
}

std::span<const Region::Span> Region::RowSpans(int y) const {
  if (spans_.empty() || y < box_.top || y >= box_.bottom) return {};
  const std::size_t i = static_cast<std::size_t>(y - top_);
  return std::span<const Span>(spans_.data() + row_start_[i], row_start_[i + 1] - row_start_[i]);
}

bool Region::Contains(int x, int y) const {
  for (const Span& s : RowSpans(y)) {
    if (x < s.x0) return false;
    if (x < s.x1) return true;
  }
  return false;
}

Region Region::Translated(int dx, int dy) const {
  Region r = *this;
  if (r.Empty()) return r;
  r.top_ += dy;
  for (Span& s : r.spans_) s.x0 += dx, s.x1 += dx;
  r.box_ = {box_.left + dx, box_.top + dy, box_.right + dx, box_.bottom + dy};
  return r;
}

std::int64_t Region::Area() const {
  std::int64_t n = 0;
  for (const Span& s : spans_) n += s.x1 - s.x0;
  return n;
}

bool operator==(const Region& a, const Region& b) {
  if (a.Empty() || b.Empty()) return a.Empty() == b.Empty();
  return a.top_ == b.top_ && a.row_start_ == b.row_start_ && a.spans_ == b.spans_;
}

}  // namespace raster
