/*
 * Carries out the Canvas drawing calls on the target bitmap, with Rect and Bitmap helpers beneath
 * them. Each call first cuts its area to ClipBox, so nothing is written outside the bitmap. It
 * then writes the row runs that also lie inside the clip region, and finally unions the written
 * bounding box into dirty_ for TakeDirty. Stretched copies sample each destination pixel's centre
 * through MapCoord and keep a per-column source map in xmap_, which is reused between calls. A
 * copy of a bitmap onto itself goes through a temporary bitmap.
 */
#include <algorithm>
#include <cstring>

#include "raster/raster.h"

namespace raster {

Rect Rect::Normalized() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // A non-overlapping pair gives the all-zero Rect, so empty results compare equal however they
  // arose.
  return r.Empty() ? Rect{} : r;
}

Rect Union(const Rect& a, const Rect& b) {
  // Empty inputs add nothing, so the Union of a dirty box with {} is the box itself.
  if (a.Empty()) return b.Empty() ? Rect{} : b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

Bitmap::Bitmap(int width, int height, Pixel fill) { SetSize(width, height, fill); }

void Bitmap::SetSize(int width, int height, Pixel fill) {
  // Negative sizes become 0; the mask is dropped because its length would no longer match the
  // pixels.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, fill);
  mask_.clear();
}

// Same length as pixels_, all 1, replacing any mask set before.
void Bitmap::EnableMask() { mask_.assign(pixels_.size(), 1); }

Rect Canvas::ClipBox() const {
  const Rect all{0, 0, Width(), Height()};
  // The clip's box is cut to the bitmap, so drawing code can index any row and column inside it.
  return clip_ ? Intersect(clip_->Box(), all) : all;
}

void Canvas::IntersectClip(const Region& region) {
  // Clips only narrow: the first is copied in, later ones are ANDed with it, and only RemoveClip
  // widens the clip again.
  if (clip_) {
    *clip_ = Region::Combine(*clip_, region, CombineMode::And);
  } else {
    clip_ = std::make_unique<Region>(region);
  }
}

void Canvas::IntersectClip(Region&& region) {
  if (clip_) {
    *clip_ = Region::Combine(*clip_, region, CombineMode::And);
  } else {
    clip_ = std::make_unique<Region>(std::move(region));
  }
}

Rect Canvas::TakeDirty() {
  const Rect d = dirty_;
  dirty_ = {};
  return d;
}

template <typename Fn>
void Canvas::ForEachVisibleRun(const Rect& r, Fn&& fn) const {
  if (!clip_) {
    for (int y = r.top; y < r.bottom; ++y) fn(y, r.left, r.right);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    for (const Region::Span& s : clip_->RowSpans(y)) {
      // Spans are sorted, so once one starts at or beyond r.right, no later one can reach r.
      if (s.x0 >= r.right) break;
      const int x0 = std::max(s.x0, r.left), x1 = std::min(s.x1, r.right);
      if (x0 < x1) fn(y, x0, x1);
    }
  }
}

void Canvas::FillRect(const Rect& rect) {
  // Cutting to ClipBox keeps r inside the bitmap, as ForEachVisibleRun requires. The dirty box is
  // this whole rectangle, even where holes in the clip left pixels unchanged.
  const Rect r = Intersect(rect.Normalized(), ClipBox());
  if (r.Empty()) return;
  ForEachVisibleRun(r, [&](int y, int x0, int x1) {
    Pixel* row = bmp_->Row(y);
    std::fill(row + x0, row + x1, brush_);
  });
  MarkDirty(r);
}

void Canvas::FillRegion(const Region& region) {
  const Rect r = Intersect(region.Box(), ClipBox());
  if (r.Empty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    Pixel* row = bmp_->Row(y);
    // Each region span is cut to r, then to every clip span of the row, so a pixel is filled only
    // where the region, the bitmap and the clip all hold it.
    for (const Region::Span& s : region.RowSpans(y)) {
      const int x0 = std::max(s.x0, r.left), x1 = std::min(s.x1, r.right);
      if (x0 >= x1) continue;
      if (!clip_) {
        std::fill(row + x0, row + x1, brush_);
        continue;
      }
      for (const Region::Span& c : clip_->RowSpans(y)) {
        const int a = std::max(c.x0, x0), b = std::min(c.x1, x1);
        if (a < b) std::fill(row + a, row + b, brush_);
      }
    }
  }
  MarkDirty(r);
}

void Canvas::Ellipse(const Rect& box) { FillRegion(Region::FromEllipse(box)); }

void Canvas::Polygon(std::span<const Point> points) {
  // The canvas fills polygons in alternate mode, as the platform's default.
  FillRegion(Region::FromPolygon(points, PolyFillMode::Alternate));
}

namespace {

// Centre sampling: destination pixel u of n maps to source pixel of m.
inline int MapCoord(int u, int n, int m) {
  // floor((2u + 1) m / 2n) is the source pixel under the centre of destination pixel u: with n 4
  // and m 2, u 0..3 give 0, 0, 1, 1; with n 2 and m 4, they give 1 and 3.
  return static_cast<int>((static_cast<std::int64_t>(2 * static_cast<std::int64_t>(u) + 1) * m) /
                          (2 * static_cast<std::int64_t>(n)));
}

}  // namespace

void Canvas::CopyRect(const Rect& dest, const Canvas& source, const Rect& sourceRect) {
  // The source canvas's own clip plays no part; only its bitmap is read.
  CopyRect(dest, *source.bmp_, sourceRect);
}

void Canvas::BitBlt(int x, int y, const Bitmap& source) {
  CopyRect({x, y, x + source.Width(), y + source.Height()}, source, {0, 0, source.Width(), source.Height()});
}

void Canvas::Draw(int x, int y, const Bitmap& picture) {
  // Goes through StretchDraw at 1:1 so that a mask is honoured.
  StretchDraw({x, y, x + picture.Width(), y + picture.Height()}, picture);
}

void Canvas::StretchDraw(const Rect& dest, const Bitmap& picture) {
  if (!picture.HasMask()) {
    // Without a mask, the plain rectangle copy does the work, including its cut to the source
    // bitmap.
    CopyRect(dest, picture, {0, 0, picture.Width(), picture.Height()});
    return;
  }
  const Rect d = dest.Normalized();
  const Rect v = Intersect(d, ClipBox());
  if (v.Empty() || picture.Empty()) return;
  const int dw = d.Width(), dh = d.Height(), pw = picture.Width(), ph = picture.Height();
  ForEachVisibleRun(v, [&](int y, int x0, int x1) {
    // v lies inside d, so y - d.top runs 0 .. dh - 1 and sy stays inside the picture; sx does
    // likewise.
    const int sy = MapCoord(y - d.top, dh, ph);
    const Pixel* srow = picture.Row(sy);
    Pixel* row = bmp_->Row(y);
    for (int x = x0; x < x1; ++x) {
      const int sx = MapCoord(x - d.left, dw, pw);
      if (picture.Opaque(sx, sy)) row[x] = srow[sx];
    }
  });
  MarkDirty(v);
}

void Canvas::CopyRect(const Rect& dest, const Bitmap& src, const Rect& sourceRect) {
  const int dw = dest.Width(), dh = dest.Height(), sw = sourceRect.Width(), sh = sourceRect.Height();
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  const Rect d = dest.Normalized();
  const Rect s = sourceRect.Normalized();
  // A dest of {10, 0, 0, 5} has width -10; with a source of positive width, the copy is mirrored
  // across x.
  const bool mirrorX = (dw < 0) != (sw < 0);
  const bool mirrorY = (dh < 0) != (sh < 0);

  // Copying a bitmap onto itself with overlap reads pixels this copy has
  // already written; take the source part aside first.
  if (&src == bmp_) {
    const Rect avail = Intersect(s, {0, 0, src.Width(), src.Height()});
    // The temporary is made only when the part of the source inside the bitmap overlaps the
    // destination; otherwise reading and writing cannot meet.
    if (!avail.Empty() && !Intersect(avail, d).Empty()) {
      Bitmap part(avail.Width(), avail.Height());
      for (int y = avail.top; y < avail.bottom; ++y) {
        std::memcpy(part.Row(y - avail.top), src.Row(y) + avail.left,
                    static_cast<std::size_t>(avail.Width()) * sizeof(Pixel));
      }
      // sourceRect is moved into part's coordinates with its direction kept, so the recursive call
      // mirrors and stretches the same way. part is not bmp_, so that call takes the direct path.
      const Rect shifted{sourceRect.left - avail.left, sourceRect.top - avail.top,
                         sourceRect.right - avail.left, sourceRect.bottom - avail.top};
      CopyRect(dest, part, shifted);
      return;
    }
  }

  Rect v = Intersect(d, ClipBox());
  const bool sameX = d.Width() == s.Width() && !mirrorX;
  const bool sameY = d.Height() == s.Height() && !mirrorY;
  // Without stretching or mirroring, the source bitmap's edges cut the
  // destination straight away.
  if (sameX) v = Intersect(v, {d.left - s.left, v.top, d.left - s.left + src.Width(), v.bottom});
  if (sameY) v = Intersect(v, {v.left, d.top - s.top, v.right, d.top - s.top + src.Height()});
  if (v.Empty()) return;

  const int adw = d.Width(), adh = d.Height(), asw = s.Width(), ash = s.Height();
  if (!sameX) {
    xmap_.resize(static_cast<std::size_t>(v.Width()));
    for (int x = v.left; x < v.right; ++x) {
      int u = MapCoord(x - d.left, adw, asw);
      // With asw 4, u 0 reads the last source column, 3.
      if (mirrorX) u = asw - 1 - u;
      const int sx = s.left + u;
      // -1 marks a column whose source lies outside the bitmap; the gather below leaves that
      // column alone.
      xmap_[static_cast<std::size_t>(x - v.left)] = (sx >= 0 && sx < src.Width()) ? sx : -1;
    }
  }
  const int offX = s.left - d.left;
  // Enlarging repeats source rows; without a clip a repeated row is a copy
  // of the destination row just made.
  int lastSy = -1;
  const Pixel* lastRow = nullptr;
  ForEachVisibleRun(v, [&](int y, int x0, int x1) {
    int sy;
    if (sameY) {
      sy = s.top + (y - d.top);
    } else {
      int u = MapCoord(y - d.top, adh, ash);
      if (mirrorY) u = ash - 1 - u;
      sy = s.top + u;
      // Rows whose source lies outside the bitmap are skipped, and lastSy keeps pointing at the
      // last row actually written.
      if (sy < 0 || sy >= src.Height()) return;
    }
    const Pixel* srow = src.Row(sy);
    Pixel* row = bmp_->Row(y);
    // Only without a clip is the previous row's run the same full width, so every column copied
    // from it has already been written.
    if (!clip_ && !sameX && sy == lastSy) {
      std::memcpy(row + x0, lastRow + x0, static_cast<std::size_t>(x1 - x0) * sizeof(Pixel));
      return;
    }
    lastSy = sy;
    lastRow = row;
    if (sameX) {
      std::memcpy(row + x0, srow + x0 + offX, static_cast<std::size_t>(x1 - x0) * sizeof(Pixel));
      return;
    }
    const int* map = xmap_.data();
    if (asw == 1) {
      // One source column stretched across: a fill, far quicker than a
      // pixel-by-pixel gather.
      if (map[0] >= 0) std::fill(row + x0, row + x1, srow[map[0]]);
      return;
    }
    for (int x = x0; x < x1; ++x) {
      const int sx = map[x - v.left];
      if (sx >= 0) row[x] = srow[sx];
    }
  });
  // Marks all of v, even where rows or columns outside the source were left alone.
  MarkDirty(v);
}

}  // namespace raster
