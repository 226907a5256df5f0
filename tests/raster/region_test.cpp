#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/raster.h"

namespace {

using raster::CombineMode;
using raster::Point;
using raster::PolyFillMode;
using raster::Rect;
using raster::Region;

// Pixels of a region inside a window, by brute force.
std::int64_t CountIn(const Region& r, const Rect& window) {
  std::int64_t n = 0;
  for (int y = window.top; y < window.bottom; ++y)
    for (int x = window.left; x < window.right; ++x) n += r.Contains(x, y);
  return n;
}

TEST(Region, RectanglesTakeEdgesInAnyOrder) {
  struct Case {
    Rect r;
    Rect box;
    std::int64_t area;
  } cases[] = {
      {{2, 3, 7, 5}, {2, 3, 7, 5}, 10},     {{7, 5, 2, 3}, {2, 3, 7, 5}, 10},
      {{7, 3, 2, 5}, {2, 3, 7, 5}, 10},     {{4, 4, 4, 9}, {}, 0},
      {{-3, -3, 0, 1}, {-3, -3, 0, 1}, 12},
  };
  for (const Case& c : cases) {
    const Region r = Region::FromRect(c.r);
    EXPECT_EQ(r.Box(), c.box);
    EXPECT_EQ(r.Area(), c.area);
    EXPECT_EQ(CountIn(r, {-10, -10, 20, 20}), c.area);
  }
  const Region r = Region::FromRect({2, 3, 7, 5});
  EXPECT_TRUE(r.Contains(2, 3));
  EXPECT_TRUE(r.Contains(6, 4));
  EXPECT_FALSE(r.Contains(7, 4));  // right edge excluded
  EXPECT_FALSE(r.Contains(6, 5));  // bottom edge excluded
}

TEST(Region, TriangleTakesCentresInsideAndItsLeftTopEdges) {
  // Centres (x + .5, y + .5) with x + y < 3 lie strictly inside; those with
  // x + y == 3 lie on the sloping (right-hand) edge and stay out.
  const Point tri[] = {{0, 0}, {4, 0}, {0, 4}};
  const Region r = Region::FromPolygon(tri);
  for (int y = -1; y < 6; ++y)
    for (int x = -1; x < 6; ++x) EXPECT_EQ(r.Contains(x, y), x >= 0 && y >= 0 && x + y < 3) << x << "," << y;
  // The same triangle listed clockwise or anticlockwise gives the same pixels.
  const Point rev[] = {{0, 4}, {4, 0}, {0, 0}};
  EXPECT_EQ(Region::FromPolygon(rev), r);
}

TEST(Region, ShapesSharingAnEdgeNeitherOverlapNorLeaveAGap) {
  const Point a[] = {{0, 0}, {37, 0}, {0, 23}};
  const Point b[] = {{37, 0}, {37, 23}, {0, 23}};
  const Region ra = Region::FromPolygon(a), rb = Region::FromPolygon(b);
  EXPECT_TRUE(Region::Combine(ra, rb, CombineMode::And).Empty());
  EXPECT_EQ(Region::Combine(ra, rb, CombineMode::Or), Region::FromRect({0, 0, 37, 23}));
  // Four fans about an inner point tile their rectangle too.
  const Point c{13, 9};
  const Point corners[] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  Region all;
  std::int64_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    const Point t[] = {c, corners[i], corners[(i + 1) % 4]};
    const Region f = Region::FromPolygon(t);
    sum += f.Area();
    all = Region::Combine(all, f, CombineMode::Or);
  }
  EXPECT_EQ(sum, 40 * 30);
  EXPECT_EQ(all, Region::FromRect({0, 0, 40, 30}));
}

TEST(Region, RandomTrianglesContainEveryCentreStrictlyInsideAndNothingOutside) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> coord(-20, 60);
  for (int iter = 0; iter < 200; ++iter) {
    const Point t[] = {{coord(gen), coord(gen)}, {coord(gen), coord(gen)}, {coord(gen), coord(gen)}};
    const Region r = Region::FromPolygon(t);
    // Twice the signed areas against each edge, on the doubled grid, exactly.
    auto side = [&](int i, int x2, int y2) {
      const Point& p = t[i];
      const Point& q = t[(i + 1) % 3];
      return static_cast<long long>(2 * q.x - 2 * p.x) * (y2 - 2 * p.y) -
             static_cast<long long>(2 * q.y - 2 * p.y) * (x2 - 2 * p.x);
    };
    for (int y = -25; y < 65; ++y) {
      for (int x = -25; x < 65; ++x) {
        const long long s0 = side(0, 2 * x + 1, 2 * y + 1), s1 = side(1, 2 * x + 1, 2 * y + 1),
                        s2 = side(2, 2 * x + 1, 2 * y + 1);
        const bool inside = (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
        const bool outside = (s0 < 0 || s1 < 0 || s2 < 0) && (s0 > 0 || s1 > 0 || s2 > 0);
        if (inside) {
          ASSERT_TRUE(r.Contains(x, y)) << iter << ": " << x << "," << y;
        }
        if (outside) {
          ASSERT_FALSE(r.Contains(x, y)) << iter << ": " << x << "," << y;
        }
      }
    }
  }
}

// The union of triangles in one pass is the union of their polygons, pixel
// for pixel and in the same canonical form: random sets of one to six
// (degenerate ones, shared vertices and far vertices among them).
TEST(Region, TrianglesInOnePassAreTheUnionOfTheirPolygons) {
  std::mt19937 gen(11);
  // Far vertices stay within a few rows: a region holds every row it spans.
  const struct {
    int lo, hi, ylo, yhi;
  } ranges[] = {{-20, 60, -20, 60}, {0, 8, 0, 8}, {-3000, 3000, -300, 300}, {-1000000, 1000000, -30, 30}};
  for (const auto& range : ranges) {
    std::uniform_int_distribution<int> coordX(range.lo, range.hi), coordY(range.ylo, range.yhi);
    std::uniform_int_distribution<int> count(1, 6);
    for (int iter = 0; iter < 150; ++iter) {
      std::vector<raster::Triangle> set(static_cast<std::size_t>(count(gen)));
      Region want;
      for (raster::Triangle& t : set) {
        t = {{coordX(gen), coordY(gen)}, {coordX(gen), coordY(gen)}, {coordX(gen), coordY(gen)}};
        if (iter % 5 == 0) t.b.y = t.a.y;  // a level edge
        if (iter % 7 == 0) t.c = t.a;      // no area at all
        const Point outline[] = {t.a, t.b, t.c, t.a};
        want = Region::Combine(want, Region::FromPolygon(outline, PolyFillMode::Winding), CombineMode::Or);
      }
      const Region got = Region::FromTriangles(set);
      ASSERT_EQ(got, want) << range.lo << ".." << range.hi << " set " << iter;
      ASSERT_EQ(got.Box(), want.Box()) << range.lo << ".." << range.hi << " set " << iter;
    }
  }
  EXPECT_TRUE(Region::FromTriangles({}).Empty());
}

TEST(Region, WindingFillsTheCentreOfAStarAlternateDoesNot) {
  const Point star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  const Region winding = Region::FromPolygon(star, PolyFillMode::Winding);
  const Region alternate = Region::FromPolygon(star, PolyFillMode::Alternate);
  EXPECT_TRUE(winding.Contains(50, 50));
  EXPECT_FALSE(alternate.Contains(50, 50));
  EXPECT_TRUE(alternate.Contains(50, 10));  // a point of the star
  EXPECT_TRUE(Region::Combine(alternate, winding, CombineMode::Diff).Empty());
}

TEST(Region, DegeneratePolygonsAreEmpty) {
  const Point line[] = {{0, 0}, {10, 10}, {20, 20}};
  const Point flat[] = {{0, 5}, {10, 5}, {20, 5}, {0, 5}};
  EXPECT_TRUE(Region::FromPolygon(line).Empty());
  EXPECT_TRUE(Region::FromPolygon(flat).Empty());
  EXPECT_TRUE(Region::FromPolygon(std::span<const Point>(line, 2)).Empty());
}

TEST(Region, EllipseIsSymmetricAndInsideItsBox) {
  struct Case {
    Rect box;
  } cases[] = {{{0, 0, 800, 600}}, {{10, 20, 17, 29}}, {{-5, -5, 6, 6}}, {{100, 0, 0, 50}}};
  for (const Case& c : cases) {
    const Rect b = c.box.Normalized();
    const Region r = Region::FromEllipse(c.box);
    EXPECT_EQ(Intersect(r.Box(), b), r.Box());
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        const int mx = b.left + b.right - 1 - x, my = b.top + b.bottom - 1 - y;
        ASSERT_EQ(r.Contains(x, y), r.Contains(mx, y)) << x << "," << y;
        ASSERT_EQ(r.Contains(x, y), r.Contains(x, my)) << x << "," << y;
      }
    }
  }
  // Area close to pi * a * b.
  const double area = static_cast<double>(Region::FromEllipse({0, 0, 800, 600}).Area());
  EXPECT_NEAR(area, 3.14159265 * 400 * 300, 800);
  // The middle row spans the box, the corners are out.
  const Region e = Region::FromEllipse({0, 0, 800, 600});
  EXPECT_TRUE(e.Contains(0, 300));
  EXPECT_TRUE(e.Contains(799, 299));
  EXPECT_FALSE(e.Contains(0, 0));
  EXPECT_FALSE(e.Contains(799, 599));
}

TEST(Region, RoundRectBetweenRectangleAndEllipse) {
  const Rect r{-200, -150, 1000, 750};
  EXPECT_EQ(Region::FromRoundRect(r, 0, 0), Region::FromRect(r));
  EXPECT_EQ(Region::FromRoundRect({0, 0, 800, 600}, 800, 600), Region::FromEllipse({0, 0, 800, 600}));
  // An ellipse larger than the rectangle is limited to its size.
  EXPECT_EQ(Region::FromRoundRect({200, 150, 600, 450}, 800, 600), Region::FromEllipse({200, 150, 600, 450}));
  // Corners rounded by 800 x 600 on a 1200 x 900 box still cover the image.
  const Region big = Region::FromRoundRect(r, 800, 600);
  EXPECT_EQ(Region::Combine(Region::FromRect({0, 0, 800, 600}), big, CombineMode::Diff).Empty(), true);
  EXPECT_FALSE(big.Contains(-200, -150));
  // A partial rounding keeps the straight middle of each side.
  const Region rr = Region::FromRoundRect({0, 0, 100, 60}, 40, 20);
  EXPECT_TRUE(rr.Contains(50, 0));
  EXPECT_TRUE(rr.Contains(0, 30));
  EXPECT_FALSE(rr.Contains(0, 0));
  EXPECT_FALSE(rr.Contains(99, 59));
}

TEST(Region, CombineAgreesWithPixelLogic) {
  const Point tri[] = {{-5, 40}, {30, -10}, {60, 50}};
  const Region shapes[] = {
      Region::FromRect({0, 0, 30, 20}),
      Region::FromRect({10, 5, 50, 40}),
      Region::FromEllipse({5, 5, 45, 35}),
      Region::FromPolygon(tri),
      Region(),
  };
  const CombineMode modes[] = {CombineMode::And, CombineMode::Or, CombineMode::Xor, CombineMode::Diff,
                               CombineMode::Copy};
  for (const Region& a : shapes) {
    for (const Region& b : shapes) {
      for (CombineMode m : modes) {
        const Region r = Region::Combine(a, b, m);
        for (int y = -12; y < 55; ++y) {
          for (int x = -8; x < 62; ++x) {
            const bool pa = a.Contains(x, y), pb = b.Contains(x, y);
            const bool want = m == CombineMode::And    ? pa && pb
                              : m == CombineMode::Or   ? pa || pb
                              : m == CombineMode::Xor  ? pa != pb
                              : m == CombineMode::Diff ? pa && !pb
                                                       : pa;
            ASSERT_EQ(r.Contains(x, y), want) << static_cast<int>(m) << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(Region, CombinedRegionsAreCanonical) {
  const Region a = Region::FromRect({0, 0, 10, 10});
  const Region b = Region::FromRect({10, 0, 20, 10});
  EXPECT_EQ(Region::Combine(a, b, CombineMode::Or), Region::FromRect({0, 0, 20, 10}));
  EXPECT_TRUE(Region::Combine(a, a, CombineMode::Xor).Empty());
  EXPECT_EQ(Region::Combine(a, a, CombineMode::Xor).Box(), Rect{});
  // XOR of a centred ellipse with the whole image: the image outside it.
  const Region img = Region::FromRect({0, 0, 80, 60});
  const Region e = Region::FromEllipse({20, 15, 60, 45});
  const Region outside = Region::Combine(e, img, CombineMode::Xor);
  EXPECT_EQ(outside.Area(), img.Area() - e.Area());
  EXPECT_FALSE(outside.Contains(40, 30));
  EXPECT_TRUE(outside.Contains(0, 0));
}

TEST(Region, TranslateMovesEveryPixel) {
  const Region e = Region::FromEllipse({0, 0, 9, 7});
  const Region t = e.Translated(-3, 5);
  for (int y = -2; y < 15; ++y)
    for (int x = -5; x < 12; ++x) EXPECT_EQ(t.Contains(x, y), e.Contains(x + 3, y - 5));
  EXPECT_EQ(t.Box(), (Rect{e.Box().left - 3, e.Box().top + 5, e.Box().right - 3, e.Box().bottom + 5}));
}

}  // namespace
