// The drawing layer: bitmaps, canvases with GDI-style rectangle copies and
// filled shapes, and regions for clipping. Plain C++ with no dependencies, so
// every effect and painter can run headless and be compared pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace raster {

// 32-bit colour in the COLORREF layout: red in the low byte, then green, then
// blue; the top byte is ignored.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}

// Pixels are stored as 0xFFRRGGBB, the layout toolkits and image files use,
// so a bitmap can be shown or written without converting it.
using Pixel = std::uint32_t;

constexpr Pixel PixelFromColor(COLORREF c) {
  return 0xff000000u | ((c & 0xffu) << 16) | (c & 0xff00u) | ((c >> 16) & 0xffu);
}
constexpr COLORREF ColorFromPixel(Pixel p) {
  return ((p >> 16) & 0xffu) | (p & 0xff00u) | ((p & 0xffu) << 16);
}

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Left, Top, Right, Bottom; Right and Bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  // The same area with its edges in ascending order.
  Rect Normalized() const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Intersect(const Rect& a, const Rect& b);
// Union of the bounding boxes; an empty rectangle adds nothing.
Rect Union(const Rect& a, const Rect& b);

// Where bitmaps keep their pixels. The first touch of each fresh 4 KiB page
// is a page fault and a whole screen or picture has thousands of them, which
// where faults are dear (virtual machines) costs more than drawing it: 110 ms
// for the 24 MB of a 6000 x 4000 photograph decoded at half size, against
// 3 ms on huge pages. Large buffers ask for huge pages where the system has
// them (Linux's transparent huge pages); elsewhere this is operator new.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes);

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreePixelMemory(p, n * sizeof(T)); }
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Pixel fill = 0xff000000u);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // Reallocates; pixels become `fill` and the mask is dropped.
  void SetSize(int width, int height, Pixel fill = 0xff000000u);

  Pixel* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  Pixel At(int x, int y) const { return Row(y)[x]; }
  void Set(int x, int y, Pixel p) { Row(y)[x] = p; }
  std::span<Pixel> Pixels() { return pixels_; }
  std::span<const Pixel> Pixels() const { return pixels_; }

  // Optional per-pixel transparency of decoded pictures: nonzero = opaque.
  bool HasMask() const { return !mask_.empty(); }
  void EnableMask();  // all opaque to begin with
  void DropMask() { mask_.clear(); }
  bool Opaque(int x, int y) const {
    return mask_.empty() || mask_[static_cast<std::size_t>(y) * width_ + x] != 0;
  }
  void SetOpaque(int x, int y, bool opaque) {
    mask_[static_cast<std::size_t>(y) * width_ + x] = opaque ? 1 : 0;
  }

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel, PixelAllocator<Pixel>> pixels_;
  std::vector<std::uint8_t> mask_;
};

// Three vertices; their order does not matter.
struct Triangle {
  Point a, b, c;
};

enum class PolyFillMode { Alternate, Winding };
enum class CombineMode { And, Or, Xor, Diff, Copy };

// A set of pixels, stored as sorted half-open spans per row. A pixel belongs
// to a shape when its centre lies inside it; a centre exactly on an edge
// belongs to the shape on the left and top edges and not on the right and
// bottom ones, so shapes that share an edge neither overlap nor leave a gap.
class Region {
 public:
  struct Span {
    int x0;
    int x1;  // exclusive
    friend bool operator==(const Span&, const Span&) = default;
  };

  Region() = default;  // empty

  static Region FromRect(const Rect& r);  // edges in any order
  static Region FromPolygon(std::span<const Point> points, PolyFillMode mode = PolyFillMode::Winding);
  // The union of the triangles, each filled as FromPolygon fills it, in one
  // pass over their rows: far cheaper than a region per triangle united one
  // by one.
  static Region FromTriangles(std::span<const Triangle> triangles);
  static Region FromEllipse(const Rect& box);
  // Rectangle with corners rounded by an ellipse ew wide and eh high; the
  // ellipse is limited to the rectangle's size.
  static Region FromRoundRect(const Rect& r, int ew, int eh);
  static Region Combine(const Region& a, const Region& b, CombineMode mode);

  bool Empty() const { return spans_.empty(); }
  // Bounding box; (0, 0, 0, 0) for an empty region.
  Rect Box() const { return box_; }
  bool Contains(int x, int y) const;
  // Spans of row y (empty outside the region's rows).
  std::span<const Span> RowSpans(int y) const;
  Region Translated(int dx, int dy) const;
  std::int64_t Area() const;

  friend bool operator==(const Region& a, const Region& b);

 private:
  friend class RegionBuilder;
  int top_ = 0;
  // row_start_[i] .. row_start_[i + 1] index spans_ for row top_ + i.
  std::vector<std::uint32_t> row_start_;
  std::vector<Span> spans_;
  Rect box_;
};

class Canvas {
 public:
  explicit Canvas(Bitmap& bitmap) : bmp_(&bitmap) {}

  Bitmap& Target() { return *bmp_; }
  const Bitmap& Target() const { return *bmp_; }
  int Width() const { return bmp_->Width(); }
  int Height() const { return bmp_->Height(); }

  // Solid brush for FillRect, Ellipse and Polygon.
  void SetBrushColor(COLORREF c) { brush_ = PixelFromColor(c); }
  COLORREF BrushColor() const { return ColorFromPixel(brush_); }

  // Picture at its natural size; transparent pixels leave the canvas as it was.
  void Draw(int x, int y, const Bitmap& picture);
  // Picture stretched into dest, transparency kept.
  void StretchDraw(const Rect& dest, const Bitmap& picture);
  // Rectangle copy with stretching and mirroring: a rectangle given with its
  // edges reversed has a negative extent; when the source and destination
  // extents differ in sign along an axis the copy is mirrored along it, when
  // both are negative it is not. A reversed rectangle covers the same pixels
  // as its normalized form. A zero extent draws nothing. Destination pixels
  // whose source lies outside the source bitmap are left alone.
  void CopyRect(const Rect& dest, const Canvas& source, const Rect& sourceRect);
  void CopyRect(const Rect& dest, const Bitmap& source, const Rect& sourceRect);
  // Whole-bitmap block copy at (x, y), no stretching (BitBlt).
  void BitBlt(int x, int y, const Bitmap& source);
  // Right and bottom excluded; edges in any order.
  void FillRect(const Rect& r);
  // Filled with the brush, no outline.
  void Ellipse(const Rect& box);
  void Polygon(std::span<const Point> points);
  void FillRegion(const Region& region);

  // Clipping: ExtSelectClipRgn with RGN_AND, and SelectClipRgn(nullptr).
  void IntersectClip(const Region& region);
  // The same, taking the region over where there is no clip yet.
  void IntersectClip(Region&& region);
  void RemoveClip() { clip_.reset(); }
  bool HasClip() const { return clip_ != nullptr; }
  const Region* Clip() const { return clip_.get(); }
  // GetClipBox: the clip region's box, or the whole bitmap without a clip.
  Rect ClipBox() const;

  // Union of everything changed since the last call, then forgotten.
  Rect TakeDirty();
  Rect Dirty() const { return dirty_; }

 private:
  // Calls fn(y, x0, x1) for every run of row y inside r, the bitmap and the
  // clip region; r must already lie inside the bitmap.
  template <typename Fn>
  void ForEachVisibleRun(const Rect& r, Fn&& fn) const;
  void FillSpansOf(const Region& region);
  void MarkDirty(const Rect& r) { dirty_ = Union(dirty_, r); }

  Bitmap* bmp_;
  Pixel brush_ = 0xffffffffu;
  std::unique_ptr<Region> clip_;
  Rect dirty_;
  std::vector<int> xmap_;  // reused by stretched copies
};

}  // namespace raster
