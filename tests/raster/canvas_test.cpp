/*
 * Tests Canvas drawing onto a Bitmap: CopyRect's stretching, mirroring and clipping, plus fills,
 * shapes, masked drawing and dirty-area tracking. Each source pixel encodes its own coordinates, x
 * in the low byte and y in the next one. A destination row or column can therefore be read back as
 * the list of source columns or rows that landed there. Every case paints a fresh kBlank bitmap,
 * so untouched pixels show as '-'.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/raster.h"

namespace {

using raster::Bitmap;
using raster::Canvas;
using raster::Pixel;
using raster::Rect;
using raster::Region;

// A source whose every pixel names its own coordinates.
Bitmap Numbered(int w, int h) {
  // Alpha is forced to 0xff, and x and y must stay below 256 to fit their bytes.
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xff000000u | static_cast<Pixel>(y << 8 | x));
  return b;
}
// kBlank decodes to (255, 255), a pixel no source here is large enough to have, so it cannot be
// mistaken for a copied pixel.
constexpr Pixel kBlank = 0xff00ffffu;
int SrcX(Pixel p) { return p == kBlank ? -1 : static_cast<int>(p & 0xff); }
int SrcY(Pixel p) { return p == kBlank ? -1 : static_cast<int>((p >> 8) & 0xff); }

// Renders which source column landed in each column of one row ("-" = untouched).
std::string RowOfColumns(const Bitmap& b, int y) {
  std::string s;
  for (int x = 0; x < b.Width(); ++x) {
    const int v = SrcX(b.At(x, y));
    // Columns 0 to 9 print as digits and 10 upward as letters from 'a'.
    s += v < 0 ? '-' : static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10);
  }
  return s;
}
std::string ColumnOfRows(const Bitmap& b, int x) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    const int v = SrcY(b.At(x, y));
    // Only digits are produced, so source rows must stay below 10.
    s += v < 0 ? '-' : static_cast<char>('0' + v);
  }
  return s;
}

// Rects are left, top, right, bottom with right and bottom excluded. Halving samples pixel
// centres: destination column i reads source column 2i+1, giving 1, 3, 5, 7. Columns beyond the
// source bitmap are left untouched rather than clamped. For example, source -2..4 leaves
// destination columns 0 and 1 blank and puts 0 to 3 at columns 2 to 5.
TEST(CopyRect, StretchMirrorClipAndZeroExtentsAlongOneRow) {
  const Bitmap src = Numbered(8, 4);
  struct Case {
    const char* what;
    Rect dest;
    Rect source;
    const char* row;  // row 0 of a 10-wide destination
  } cases[] = {
      {"same size", {1, 0, 5, 1}, {2, 0, 6, 1}, "-2345-----"},
      {"doubled", {0, 0, 8, 1}, {0, 0, 4, 1}, "00112233--"},
      {"halved samples centres", {0, 0, 4, 1}, {0, 0, 8, 1}, "1357------"},
      {"one column stretched", {3, 0, 10, 1}, {5, 0, 6, 1}, "---5555555"},
      {"destination reversed mirrors", {6, 0, 2, 1}, {0, 0, 4, 1}, "--3210----"},
      {"source reversed mirrors", {2, 0, 6, 1}, {4, 0, 0, 1}, "--3210----"},
      {"both reversed copy unmirrored", {6, 0, 2, 1}, {4, 0, 0, 1}, "--0123----"},
      {"zero destination width", {3, 0, 3, 1}, {0, 0, 4, 1}, "----------"},
      {"zero source width", {0, 0, 4, 1}, {2, 0, 2, 1}, "----------"},
      {"clipped at the left edge", {-2, 0, 3, 1}, {0, 0, 5, 1}, "234-------"},
      {"clipped at the right edge", {7, 0, 12, 1}, {0, 0, 5, 1}, "-------012"},
      {"source beyond its bitmap", {0, 0, 6, 1}, {5, 0, 11, 1}, "567-------"},
      {"source before its bitmap", {0, 0, 6, 1}, {-2, 0, 4, 1}, "--0123----"},
      {"wholly outside", {10, 0, 14, 1}, {0, 0, 4, 1}, "----------"},
  };
  for (const Case& c : cases) {
    Bitmap dst(10, 1, kBlank);
    Canvas canvas(dst);
    canvas.CopyRect(c.dest, src, c.source);
    EXPECT_EQ(RowOfColumns(dst, 0), c.row) << c.what;
  }
}

// Clipped at the top: destination -3..2 maps source rows 0 to 4, rows 0 to 2 fall above the
// bitmap, and rows 3 and 4 land at 0 and 1.
TEST(CopyRect, StretchMirrorAndClipVertically) {
  const Bitmap src = Numbered(2, 8);
  struct Case {
    const char* what;
    Rect dest;
    Rect source;
    const char* column;  // column 0 of an 8-high destination
  } cases[] = {
      {"same size", {0, 1, 1, 4}, {0, 3, 1, 6}, "-345----"},
      {"mirrored", {0, 4, 1, 0}, {0, 0, 1, 4}, "3210----"},
      {"both reversed", {0, 4, 1, 0}, {0, 4, 1, 0}, "0123----"},
      {"stretched", {0, 0, 1, 8}, {0, 2, 1, 4}, "22223333"},
      {"clipped at the top", {0, -3, 1, 2}, {0, 0, 1, 5}, "34------"},
      {"clipped at the bottom", {0, 6, 1, 11}, {0, 0, 1, 5}, "------01"},
  };
  for (const Case& c : cases) {
    Bitmap dst(1, 8, kBlank);
    Canvas canvas(dst);
    canvas.CopyRect(c.dest, src, c.source);
    EXPECT_EQ(ColumnOfRows(dst, 0), c.column) << c.what;
  }
}

// A single source column stretched across a wider destination is drawn as a
// fill of each row; it must still follow the copy's mapping, mirroring, clip
// and source-edge rules.
TEST(CopyRect, OneColumnStretchedAcross) {
  const Bitmap src = Numbered(8, 4);
  struct Case {
    const char* what;
    Rect dest;
    Rect source;
    Rect clip;                      // empty: none
    std::vector<std::string> rows;  // source row landing in each pixel, "-" untouched
  } cases[] = {
      {"same height",
       {3, 0, 10, 4},
       {5, 0, 6, 4},
       {},
       {"---0000000", "---1111111", "---2222222", "---3333333"}},
      {"stretched down too",
       {0, 0, 4, 4},
       {5, 1, 6, 3},
       {},
       {"1111------", "1111------", "2222------", "2222------"}},
      {"destination reversed",
       {10, 0, 3, 4},
       {5, 0, 6, 4},
       {},
       {"---0000000", "---1111111", "---2222222", "---3333333"}},
      {"source reversed",
       {3, 0, 10, 4},
       {6, 0, 5, 4},
       {},
       {"---0000000", "---1111111", "---2222222", "---3333333"}},
      {"mirrored vertically",
       {3, 4, 10, 0},
       {5, 0, 6, 4},
       {},
       {"---3333333", "---2222222", "---1111111", "---0000000"}},
      {"through a clip",
       {3, 0, 10, 4},
       {5, 0, 6, 4},
       {5, 1, 8, 3},
       {"----------", "-----111--", "-----222--", "----------"}},
      {"column beyond the source",
       {3, 0, 10, 4},
       {8, 0, 9, 4},
       {},
       {"----------", "----------", "----------", "----------"}},
      {"column before the source",
       {3, 0, 10, 4},
       {-1, 0, 0, 4},
       {},
       {"----------", "----------", "----------", "----------"}},
  };
  for (const Case& c : cases) {
    Bitmap dst(10, 4, kBlank);
    Canvas canvas(dst);
    // A default, empty Rect stands for no clip.
    if (!c.clip.Empty()) canvas.IntersectClip(Region::FromRect(c.clip));
    canvas.CopyRect(c.dest, src, c.source);
    std::vector<std::string> rows;
    for (int y = 0; y < 4; ++y) {
      std::string row;
      for (int x = 0; x < 10; ++x) {
        const Pixel p = dst.At(x, y);
        if (p == kBlank) {
          row += '-';
          continue;
        }
        // Every painted pixel must carry the one source column. Normalized makes the reversed
        // source {6,0,5,4} compare against column 5.
        EXPECT_EQ(static_cast<int>(p & 0xff), c.source.Normalized().left)
            << c.what << " at " << x << "," << y;
        row += static_cast<char>('0' + ((p >> 8) & 0xff));
      }
      rows.push_back(row);
    }
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

// Odd sizes, 37 by 23, test the exact one-to-one path. TakeDirty reports the whole frame once,
// then resets to empty.
TEST(CopyRect, FullFrameCopyIsExact) {
  const Bitmap src = Numbered(37, 23);
  Bitmap dst(37, 23, kBlank);
  Canvas canvas(dst);
  canvas.CopyRect({0, 0, 37, 23}, src, {0, 0, 37, 23});
  EXPECT_EQ(dst, src);
  EXPECT_EQ(canvas.TakeDirty(), (Rect{0, 0, 37, 23}));
  EXPECT_EQ(canvas.TakeDirty(), Rect{});
}

// The expected image is copied from the untouched orig, so an in-place copy must match it whatever
// the direction of overlap.
TEST(CopyRect, OntoItselfBehavesAsIfTheSourceWereReadFirst) {
  const Bitmap orig = Numbered(10, 6);
  struct Case {
    Rect dest;
    Rect source;
  } cases[] = {
      {{1, 0, 10, 6}, {0, 0, 9, 6}},   // shift right
      {{0, 0, 9, 6}, {1, 0, 10, 6}},   // shift left
      {{0, 1, 10, 6}, {0, 0, 10, 5}},  // shift down
      {{0, 2, 10, 6}, {0, 3, 10, 4}},  // one row stretched downwards over itself
      {{10, 0, 0, 6}, {0, 0, 10, 6}},  // mirror in place
  };
  for (const Case& c : cases) {
    Bitmap self = orig;
    Canvas canvas(self);
    canvas.CopyRect(c.dest, self, c.source);
    Bitmap expect = orig;
    Canvas ce(expect);
    ce.CopyRect(c.dest, orig, c.source);
    EXPECT_EQ(self, expect);
  }
}

TEST(CopyRect, ClipRegionLimitsEveryPixel) {
  const Bitmap src = Numbered(40, 30);
  const raster::Point tri[] = {{5, 2}, {38, 15}, {0, 29}};
  const Region clip =
      Region::Combine(Region::FromPolygon(tri), Region::FromEllipse({20, 0, 40, 20}), raster::CombineMode::Or);
  Bitmap dst(40, 30, kBlank);
  Canvas canvas(dst);
  canvas.IntersectClip(clip);
  // ClipBox is the clip region's bounding box cut to the bitmap.
  EXPECT_EQ(canvas.ClipBox(), Intersect(clip.Box(), Rect{0, 0, 40, 30}));
  canvas.CopyRect({0, 0, 40, 30}, src, {0, 0, 40, 30});
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(dst.At(x, y), clip.Contains(x, y) ? src.At(x, y) : kBlank);
  // A second AND narrows the clip; removing it frees the whole bitmap.
  canvas.IntersectClip(Region::FromRect({0, 0, 10, 30}));
  // The second IntersectClip ANDs with the existing clip, so the right edge narrows to 10.
  EXPECT_EQ(canvas.ClipBox().right, 10);
  canvas.RemoveClip();
  EXPECT_FALSE(canvas.HasClip());
  EXPECT_EQ(canvas.ClipBox(), (Rect{0, 0, 40, 30}));
}

TEST(CopyRect, StretchedAndMirroredThroughAClip) {
  const Bitmap src = Numbered(8, 8);
  Bitmap dst(16, 16, kBlank);
  Canvas canvas(dst);
  canvas.IntersectClip(Region::FromRect({4, 4, 12, 12}));
  // The destination is reversed and twice the size, so destination x reads source column 7 - x/2.
  // For example, x = 4 reads column 5.
  canvas.CopyRect({16, 0, 0, 16}, src, {0, 0, 8, 8});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool in = x >= 4 && x < 12 && y >= 4 && y < 12;
      ASSERT_EQ(dst.At(x, y), in ? src.At(7 - x / 2, y / 2) : kBlank) << x << "," << y;
    }
  }
  // Only the clip rectangle was painted, so the dirty area equals it.
  EXPECT_EQ(canvas.TakeDirty(), (Rect{4, 4, 12, 12}));
}

// Edges may come in any order. A rect lying off the bitmap or with zero width paints nothing, and
// {-4,-4,3,2} is cut to {0,0,3,2}.
TEST(Canvas, FillRectExcludesRightAndBottomAndTakesEdgesInAnyOrder) {
  struct Case {
    Rect r;
    Rect painted;
  } cases[] = {
      {{2, 1, 5, 3}, {2, 1, 5, 3}},   {{5, 3, 2, 1}, {2, 1, 5, 3}}, {{0, 300, 8, 299}, {}},  // off the bitmap
      {{-4, -4, 3, 2}, {0, 0, 3, 2}}, {{6, 0, 6, 5}, {}},
  };
  for (const Case& c : cases) {
    Bitmap b(8, 6, kBlank);
    Canvas canvas(b);
    canvas.SetBrushColor(raster::RGB(1, 2, 3));
    canvas.FillRect(c.r);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool in =
            x >= c.painted.left && x < c.painted.right && y >= c.painted.top && y < c.painted.bottom;
        ASSERT_EQ(b.At(x, y), in ? 0xff010203u : kBlank);
      }
  }
}

TEST(Canvas, BrushTakesColorrefLayout) {
  Bitmap b(1, 1);
  Canvas canvas(b);
  // The colour takes red in its low byte and drops the top byte. The painted pixel carries the
  // same channels in the opposite byte order under an alpha of 0xff.
  canvas.SetBrushColor(0xAA112233u);  // top byte ignored; red is 0x33
  canvas.FillRect({0, 0, 1, 1});
  EXPECT_EQ(b.At(0, 0), 0xff332211u);
  EXPECT_EQ(canvas.BrushColor(), 0x00112233u);
}

// The filled pixels must match exactly the union of the regions built from the same ellipse and
// polygon.
TEST(Canvas, ShapesFillTheirRegionsOnly) {
  Bitmap b(30, 20, kBlank);
  Canvas canvas(b);
  canvas.SetBrushColor(raster::RGB(9, 9, 9));
  canvas.Ellipse({2, 2, 20, 14});
  const raster::Point quad[] = {{25, 0}, {29, 10}, {25, 19}, {21, 10}};
  canvas.Polygon(quad);
  const Region e = Region::FromEllipse({2, 2, 20, 14});
  const Region q = Region::FromPolygon(quad);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(b.At(x, y) != kBlank, e.Contains(x, y) || q.Contains(x, y)) << x << "," << y;
}

TEST(Canvas, DrawLeavesTransparentPixelsAlone) {
  Bitmap pic(3, 2, 0xff123456u);
  pic.EnableMask();
  pic.SetOpaque(1, 0, false);
  pic.SetOpaque(2, 1, false);
  Bitmap b(5, 4, kBlank);
  Canvas canvas(b);
  // Drawn at (1,1), the transparent pixels (1,0) and (2,1) leave destination (2,1) and (3,2)
  // blank.
  canvas.Draw(1, 1, pic);
  const char* want[] = {"-----", "-X-X-", "-XX--", "-----"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.At(x, y) == 0xff123456u, want[y][x] == 'X') << x << "," << y;
  // Stretched, a transparent source pixel stays transparent at every copy of it.
  Bitmap big(6, 4, kBlank);
  Canvas cb(big);
  // Scaled 3x2 to 6x4, each source pixel covers a 2x2 block. Transparent (1,0) blanks (2..3, 0..1)
  // and (2,1) blanks (4..5, 2..3).
  cb.StretchDraw({0, 0, 6, 4}, pic);
  EXPECT_EQ(big.At(2, 0), kBlank);
  EXPECT_EQ(big.At(3, 1), kBlank);
  EXPECT_EQ(big.At(0, 0), 0xff123456u);
  EXPECT_EQ(big.At(5, 3), kBlank);
  EXPECT_EQ(big.At(4, 0), 0xff123456u);
}

TEST(Canvas, DirtyAreaIsTheUnionOfChanges) {
  Bitmap b(100, 100);
  Canvas canvas(b);
  EXPECT_EQ(canvas.TakeDirty(), Rect{});
  canvas.FillRect({10, 10, 20, 20});
  canvas.FillRect({50, 5, 60, 8});
  // This copy's destination is cut to {0,90,5,100}. Together with the two fills, the union becomes
  // {0,5,60,100}.
  canvas.CopyRect({-5, 90, 5, 120}, b, {0, 0, 10, 30});
  EXPECT_EQ(canvas.TakeDirty(), (Rect{0, 5, 60, 100}));
  // A copy lying wholly off the bitmap changes nothing and leaves the dirty area empty.
  canvas.CopyRect({200, 0, 300, 10}, b, {0, 0, 100, 10});  // off the bitmap
  EXPECT_EQ(canvas.TakeDirty(), Rect{});
}

}  // namespace
