/*
 * Exercises the slide gradient painter from four sides: GradientStyleMap turning package style
 * numbers into painter styles, GradientBandColor blending two colours for one band, GradientShapes
 * listing the rectangles, ellipses or quads each style paints, and GradientFill painting those
 * shapes onto a Canvas. Most checks paint through Paint onto a grey bitmap, so any pixel a style
 * misses stays visibly grey. The tests pin band geometry at 800x600, exact start and end colours,
 * the mirrored styles, full coverage of odd sizes through a region union, flat output for equal
 * colours, and the painted area's placement relative to the origin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "gradient/gradient.h"
#include "raster/arith.h"

namespace {

using raster::Bitmap;
using raster::Canvas;
using raster::Point;
using raster::Rect;
using slidesaver::GradientBandColor;
using slidesaver::GradientFill;
using slidesaver::GradientShape;
using slidesaver::GradientShapes;
using slidesaver::GradientStyleMap;

constexpr raster::COLORREF kRed = raster::RGB(255, 0, 0);
constexpr raster::COLORREF kBlue = raster::RGB(0, 0, 255);

// The 0xff777777 grey background is never produced by the red-to-blue fills used here, so leftover
// grey shows a gap; the gradient always covers the whole w by h bitmap.
Bitmap Paint(std::uint8_t style, int w, int h, raster::COLORREF from, raster::COLORREF to) {
  Bitmap b(w, h, 0xff777777u);
  Canvas c(b);
  GradientFill(c, style, from, to, {0, 0, w, h});
  return b;
}

TEST(Gradient, StyleMapTranslatesPackageStyles) {
  // Entry k-1 holds the painter style expected for package style k, so package style 1 maps to 1
  // and package style 2 maps to 0.
  const std::uint8_t want[] = {1, 0, 2, 3, 4, 5, 10, 12};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(GradientStyleMap[static_cast<std::size_t>(k)], want[k - 1]);
}

TEST(Gradient, BandColourEndsExactlyOnBothColours) {
  const raster::COLORREF a = raster::RGB(12, 200, 99), b = raster::RGB(250, 3, 99);
  // Band counts of 1 and above 255 check that both ends stay exact however many bands there are.
  for (int d : {1, 155, 255, 300}) {
    EXPECT_EQ(GradientBandColor(a, b, 0, d), a);
    EXPECT_EQ(GradientBandColor(a, b, d, d), b);
  }
  // Band 3 of 255 from red to blue moves red down by 3 and blue up by 3, giving (252, 0, 3).
  EXPECT_EQ(GradientBandColor(kRed, kBlue, 3, 255), raster::RGB(252, 0, 3));
  // The top byte of a colour is ignored, not converted.
  EXPECT_EQ(GradientBandColor(0xff000000u | kRed, kBlue, 0, 255), kRed);
}

TEST(Gradient, LeftToRightBandsAtEightHundredPixels) {
  const Bitmap b = Paint(0, 800, 600, kRed, kBlue);
  const raster::Pixel band3 = raster::PixelFromColor(raster::RGB(252, 0, 3));
  // At 800 pixels wide, band 3 spans exactly columns 9 to 12, and only the last three columns
  // carry pure blue.
  for (int x = 9; x < 13; ++x) EXPECT_EQ(b.At(x, 300), band3) << x;
  EXPECT_NE(b.At(8, 300), band3);
  EXPECT_NE(b.At(13, 300), band3);
  for (int x = 797; x < 800; ++x) EXPECT_EQ(b.At(x, 0), raster::PixelFromColor(kBlue));
  EXPECT_NE(b.At(796, 0), raster::PixelFromColor(kBlue));
  EXPECT_EQ(b.At(0, 599), raster::PixelFromColor(kRed));
}

TEST(Gradient, TopToBottomFirstBands) {
  const auto shapes = GradientShapes(1, 800, 600);
  // 256 horizontal bands; the first covers rows 0 and 1 and the second rows 2 to 4, with bottom
  // exclusive.
  ASSERT_EQ(shapes.size(), 256u);
  EXPECT_EQ(shapes[0].rect, (Rect{0, 0, 800, 2}));
  EXPECT_EQ(shapes[1].rect, (Rect{0, 2, 800, 5}));
  const Bitmap b = Paint(1, 800, 600, kRed, kBlue);
  EXPECT_EQ(b.At(5, 1), raster::PixelFromColor(kRed));
  EXPECT_EQ(b.At(5, 2), raster::PixelFromColor(GradientBandColor(kRed, kBlue, 1, 255)));
  EXPECT_EQ(b.At(5, 599), raster::PixelFromColor(kBlue));
}

TEST(Gradient, ShapeGeometryOfTheOtherStyles) {
  const auto ellipse = GradientShapes(2, 800, 600);
  ASSERT_EQ(ellipse.size(), 156u);
  EXPECT_EQ(ellipse.front().kind, GradientShape::kEllipse);
  // The first ellipse reaches beyond the area on every side, so the corners get the start colour.
  EXPECT_EQ(ellipse.front().rect, (Rect{-196, -147, 1000, 751}));
  EXPECT_GT(ellipse.back().rect.left, ellipse.back().rect.right);  // the last one crossed

  const auto box = GradientShapes(3, 800, 600);
  ASSERT_EQ(box.size(), 256u);
  EXPECT_EQ(box[0].rect, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(box[1].rect, (Rect{1, 1, 798, 598}));

  const auto fans = GradientShapes(10, 800, 600);
  // Four quads per band, 4 x 256, each a thin wedge from the centre (400, 300) to an edge near a
  // corner; all of the first four belong to band 0.
  ASSERT_EQ(fans.size(), 1024u);
  const std::array<Point, 4> band0[] = {
      {{{400, 300}, {0, 0}, {0, 2}, {0, 2}}},
      {{{400, 300}, {800, 600}, {800, 598}, {800, 598}}},
      {{{400, 300}, {0, 0}, {3, 0}, {3, 0}}},
      {{{400, 300}, {800, 600}, {797, 600}, {797, 600}}},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fans[static_cast<std::size_t>(i)].quad, band0[i]) << i;
    EXPECT_EQ(fans[static_cast<std::size_t>(i)].band, 0);
  }

  const auto diag = GradientShapes(12, 800, 600);
  ASSERT_EQ(diag.size(), 256u);
  EXPECT_EQ(diag[1].quad, (std::array<Point, 4>{{{2, 1}, {0, 600}, {798, 599}, {800, 0}}}));
  // The last diagonal band collapses two of its points onto the centre.
  EXPECT_EQ(diag[255].quad[0], (Point{400, 300}));
  EXPECT_EQ(diag[255].quad[2], (Point{400, 300}));

  // Style 6 yields no shapes at all.
  EXPECT_TRUE(GradientShapes(6, 800, 600).empty());
}

TEST(Gradient, MirroredTopAndBottomMeetInTheMiddle) {
  const raster::COLORREF from = raster::RGB(10, 20, 30), to = raster::RGB(240, 130, 0);
  // 600 rows split into two mirrored halves of 300 bands each.
  const Bitmap b = Paint(4, 64, 600, from, to);
  for (int r = 0; r < 600; ++r) {
    // Top half row k takes band k of 300; the mirrored band of k lands on
    // row 599 - k; the two middle rows carry the end colour.
    const int k = r <= 298 ? r : (r <= 300 ? 300 : 599 - r);
    ASSERT_EQ(b.At(31, r), raster::PixelFromColor(GradientBandColor(from, to, k, 300))) << r;
  }
  EXPECT_EQ(b.At(0, 0), raster::PixelFromColor(from));
  // Both the top and bottom rows carry the start colour.
  EXPECT_EQ(b.At(0, 599), raster::PixelFromColor(from));
}

TEST(Gradient, MirroredLeftAndRightIsTheTransposeOfTopAndBottom) {
  const raster::COLORREF from = raster::RGB(200, 0, 50), to = raster::RGB(0, 255, 50);
  const Bitmap v = Paint(4, 7, 90, from, to);
  const Bitmap h = Paint(5, 90, 7, from, to);
  // Column 3 of the 7-wide vertical fill must match row 3 of the 7-high horizontal fill, pixel for
  // pixel.
  for (int i = 0; i < 90; ++i) ASSERT_EQ(v.At(3, i), h.At(i, 3)) << i;
}

TEST(Gradient, EveryStyleCoversTheWholeArea) {
  for (std::uint8_t style : {0, 1, 2, 3, 4, 5, 10, 12}) {
    // Sizes such as 119x95 and 801x601 do not divide evenly into bands, so rounding gaps would
    // show here.
    for (auto [w, h] : {std::pair{160, 120}, std::pair{119, 95}, std::pair{801, 601}}) {
      raster::Region covered;
      for (const GradientShape& s : GradientShapes(style, w, h)) {
        // Each shape becomes a region of its own kind; quads use alternate fill, and all are
        // unioned before subtracting from the full rectangle.
        const raster::Region r = s.kind == GradientShape::kRect ? raster::Region::FromRect(s.rect)
                              : s.kind == GradientShape::kEllipse
                                  ? raster::Region::FromEllipse(s.rect)
                                  : raster::Region::FromPolygon(s.quad, raster::PolyFillMode::Alternate);
        covered = raster::Region::Combine(covered, r, raster::CombineMode::Or);
      }
      EXPECT_TRUE(
          raster::Region::Combine(raster::Region::FromRect({0, 0, w, h}), covered, raster::CombineMode::Diff).Empty())
          << int(style) << " at " << w << "x" << h;
    }
  }
}

TEST(Gradient, WhereEachStyleStartsAndEnds) {
  const raster::COLORREF from = raster::RGB(0, 0, 0), to = raster::RGB(255, 255, 255);
  const raster::Pixel start = raster::PixelFromColor(from), end = raster::PixelFromColor(to);
  struct Case {
    std::uint8_t style;
    int x, y;
    bool isStart;
  } cases[] = {
      {0, 0, 60, true},      {0, 799, 60, false},  {1, 400, 0, true},  {1, 400, 599, false},
      {2, 0, 0, true},       {2, 400, 300, false}, {3, 0, 0, true},    {3, 400, 300, false},
      {4, 9, 0, true},       {4, 9, 599, true},    {4, 9, 300, false}, {5, 0, 9, true},
      {5, 799, 9, true},     {5, 400, 9, false},   {10, 0, 0, true},   {10, 799, 599, true},
      {10, 799, 0, false},   {10, 0, 599, false},  {12, 0, 0, true},   {12, 799, 599, true},
      {12, 400, 300, false},
  };
  // Shapes that shrink toward a point or a line reach their last colours
  // over a few pixels only, so allow a few bands there.
  std::map<std::uint8_t, Bitmap> painted;
  for (const Case& c : cases) {
    // Each style is painted once at 800x600 and reused for all of its cases.
    if (!painted.count(c.style)) painted.emplace(c.style, Paint(c.style, 800, 600, from, to));
    const raster::Pixel p = painted.at(c.style).At(c.x, c.y);
    // Bands in styles 2, 3 and 12 shrink toward a point or line, so only the other styles must
    // match exactly.
    const bool exact = c.style <= 1 || c.style == 4 || c.style == 5 || c.style == 10;
    if (exact) {
      EXPECT_EQ(p, c.isStart ? start : end) << int(c.style) << " at " << c.x << "," << c.y;
    } else {
      // From black to white all channels are equal, so the low byte alone gives the grey level.
      const int grey = static_cast<int>(p & 0xff);
      EXPECT_TRUE(c.isStart ? grey <= 16 : grey >= 239)
          << int(c.style) << " at " << c.x << "," << c.y << ": " << grey;
    }
  }
}

TEST(Gradient, EqualColoursFillFlat) {
  for (std::uint8_t style : {0, 1, 2, 3, 4, 5, 10, 12}) {
    const Bitmap b = Paint(style, 50, 40, raster::RGB(1, 2, 3), raster::RGB(1, 2, 3));
    // With equal colours, every one of the 2000 pixels must be exactly RGB(1, 2, 3) as an opaque
    // pixel.
    EXPECT_EQ(std::count(b.Pixels().begin(), b.Pixels().end(), 0xff010203u), 50 * 40) << int(style);
  }
}

TEST(Gradient, PaintsFromTheOriginWhateverLeftAndTopAreAndKeepsTheRest) {
  Bitmap b(100, 80, 0xff777777u);
  Canvas c(b);
  Bitmap wide(300, 80, 0xff777777u);
  Canvas cw(wide);
  // Left to right over 256 columns: column k is band k.
  GradientFill(cw, 0, kRed, kBlue, {30, 20, 256, 50});
  // The fill starts at (0, 0) and stops before column 256 and row 50, so the rect's left and top
  // do not shift it.
  EXPECT_EQ(wide.At(0, 0), raster::PixelFromColor(kRed));
  EXPECT_EQ(wide.At(255, 49), raster::PixelFromColor(kBlue));
  EXPECT_EQ(wide.At(256, 10), 0xff777777u);
  EXPECT_EQ(wide.At(10, 50), 0xff777777u);
  // Unknown painter styles and empty areas leave no gap or fault.
  GradientFill(c, 7, kRed, kBlue, {0, 0, 5, 5});
  // An unknown style 7 still paints the start colour out to the far corner.
  EXPECT_EQ(b.At(4, 4), raster::PixelFromColor(kRed));
  // A zero-width area and a one-row mirrored area must simply return.
  GradientFill(c, 1, kRed, kBlue, {0, 0, 0, 30});
  GradientFill(c, 4, kRed, kBlue, {0, 0, 10, 1});
}

}  // namespace
