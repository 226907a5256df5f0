/*
 * Checks StripSetupsOf, which turns an effect number, an image width and height and a step count N
 * into band and slide setups for the strip families. Table-driven tests compare chosen slots
 * against expected starts, sizes, step counts and per-step moves, and count the bands and slides
 * each effect yields. Other tests pin the failures: zero divisors throw TransitionFailure, effect
 * numbers outside the strip families throw std::invalid_argument, and 109 throws
 * std::out_of_range. PrintTo lets gtest show a BandSetup when a comparison fails.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "transitions/strips.h"

namespace slidesaver {

// gtest finds PrintTo by argument-dependent lookup, so it has to sit in BandSetup's namespace. The
// fields print in the same order the cases below initialise them: x0, y0, sizeX, sizeY, steps, dx,
// dy.
void PrintTo(const BandSetup& f, std::ostream* os) {
  *os << "(" << f.x0 << ", " << f.y0 << ", " << f.sizeX << ", " << f.sizeY << ", " << f.steps << ", " << f.dx
      << ", " << f.dy << ")";
}

namespace {

struct BandCase {
  int effect, w, h, n;
  // Index into bands; the test asserts it is below bandCount before indexing, so a bad slot fails
  // instead of reading past the list.
  int slot;  // 0-based
  BandSetup want;
};

// The moves follow from the sizes, for example 12.5 = 800 / 64 and 9.375 = 600 / 64 for N = 64, or
// 6.25 = 400 / 64 for the half-width quarters of effect 33.
const BandCase kBandCases[] = {
    {23, 800, 600, 64, 0, {0, 0, 13, 600, 64, 12.5, 0}},
    {24, 800, 600, 64, 0, {800, 0, -13, 600, 65, -12.5, 0}},
    {27, 800, 600, 64, 1, {-800, 0, 813, 10, 64, 12.5, 9.375}},
    {33, 800, 600, 64, 0, {-400, -300, 400, 300, 65, 6.25, 4.6875}},
    {33, 800, 600, 64, 1, {1200, 900, -400, -300, 65, -6.25, -4.6875}},
    {33, 800, 600, 64, 2, {1200, -300, -400, 300, 66, -6.25, 4.6875}},
    {33, 800, 600, 64, 3, {-400, 900, 400, -300, 66, 6.25, -4.6875}},
    {36, 800, 600, 64, 9, {720, -2700, 80, 10, 352, 0, 9.375}},
    {41, 800, 600, 64, 9, {-1800, 540, 14, 60, 150, 12.5, 0}},
    {41, 800, 600, 64, 10, {800, 600, -14, 60, 64, -12.5, 0}},
    {43, 800, 600, 64, 0, {0, 0, 7, 600, 64, 12.5, 0}},
    {43, 800, 600, 64, 1, {800, 0, -7, 600, 64, -12.5, 0}},
    {45, 800, 600, 64, 1, {1600, 0, -8, 600, 128, -12.5, 0}},
    {47, 800, 600, 64, 0, {0, 0, 13, 19, 64, 12.5, 0}},
    {47, 800, 600, 64, 1, {-800, 19, 13, 19, 128, 12.5, 0}},
    {47, 800, 600, 64, 31, {-800, 589, 13, 19, 128, 12.5, 0}},
    {59, 800, 600, 64, 0, {799, 0, -7, 600, 64, -12.5, 0}},
    {59, 800, 600, 64, 1, {0, 599, 800, -5, 64, 0, -9.375}},
    {59, 800, 600, 64, 2, {0, -601, 800, 6, 128, 0, 9.375}},
    {59, 800, 600, 64, 3, {-801, 0, 8, 600, 128, 12.5, 0}},
    {62, 800, 600, 64, 0, {0, 0, 39, 60, 21, 800.0 / 21, 0}},
    {62, 800, 600, 64, 1, {1600, 60, -39, 60, 43, -800.0 / 21, 0}},
    {62, 800, 600, 64, 9, {8000, 540, -39, 60, 211, -800.0 / 21, 0}},
    {64, 800, 600, 64, 0, {0, 0, 800, 10, 16, 0, 37.5}},
    {64, 800, 600, 64, 1, {0, -590, 800, 10, 32, 0, 37.5}},
    {64, 800, 600, 64, 2, {0, -1180, 800, 10, 48, 0, 37.5}},
    {64, 800, 600, 64, 3, {0, -1770, 800, 10, 64, 0, 37.5}},
    // The panel preview.
    {23, 119, 95, 32, 0, {0, 0, 4, 95, 32, 3.71875, 0}},
    {44, 119, 95, 32, 0, {0, 0, 119, 2, 32, 0, 2.96875}},
    {44, 119, 95, 32, 1, {0, 95, 119, -2, 32, 0, -2.96875}},
    {63, 119, 95, 32, 0, {0, 0, 4, 95, 8, 14.875, 0}},
    {63, 119, 95, 32, 3, {-345, 0, 4, 95, 32, 14.875, 0}},
    // The line period's cap bites: M = W div 2 = 5 for 43, H div 2 = 4 for 57.
    {43, 10, 8, 32, 0, {0, 0, 1, 8, 5, 2, 0}},
    {57, 10, 8, 32, 3, {20, 0, -3, 8, 8, -2.5, 0}},
    // With N = 0 the sweeps still get 4 frames each.
    {61, 100, 50, 0, 1, {10, 100, 10, -13, 9, 0, -12.5}},
};

TEST(UnfoldSetups, BandValuesOfTheDocumentedCases) {
  for (const BandCase& c : kBandCases) {
    const StripSetups s = StripSetupsOf(c.effect, c.w, c.h, c.n);
    // ASSERT stops this test at the first slot that is out of range, because the indexing on the
    // next line would otherwise read past bandCount.
    ASSERT_LT(c.slot, s.bandCount);
    EXPECT_EQ(s.bands[static_cast<std::size_t>(c.slot)], c.want)
        << "effect " << c.effect << " at " << c.w << "x" << c.h << " N " << c.n << " slot " << c.slot;
  }
}

// The first two cases differ only in height yet expect different pass lengths p; band j must end
// after (j + 1) * p steps, e.g. 100, 200, 300, 400 for the first case.
TEST(UnfoldSetups, LoadPassesTakeTheirLengthFromTheHeight) {
  struct Case {
    int w, h, n, p;
  };
  for (const Case c : {Case{800, 600, 400, 100}, Case{800, 300, 400, 75}, Case{119, 95, 32, 8}}) {
    for (const int effect : {63, 64}) {
      const StripSetups s = StripSetupsOf(effect, c.w, c.h, c.n);
      for (int j = 0; j < 4; ++j)
        EXPECT_EQ(s.bands[static_cast<std::size_t>(j)].steps, (j + 1) * c.p) << effect;
    }
  }
}

TEST(UnfoldSetups, BandCountsPerEffect) {
  struct Range {
    int from, to, bands;
  };
  // Both ends of each range are inclusive, and every effect from 23 to 64 is covered exactly once.
  const Range ranges[] = {{23, 26, 1}, {27, 32, 2},  {33, 34, 4}, {35, 38, 10}, {39, 40, 2}, {41, 42, 20},
                          {43, 46, 2}, {47, 56, 32}, {57, 60, 4}, {61, 62, 10}, {63, 64, 4}};
  for (const Range& r : ranges) {
    for (int e = r.from; e <= r.to; ++e) {
      const StripSetups s = StripSetupsOf(e, 800, 600, 64);
      EXPECT_EQ(s.bandCount, r.bands) << e;
      // These effects use bands only, so any slide count above zero is an error.
      EXPECT_EQ(s.slideCount, 0) << e;
    }
  }
}

TEST(UnfoldSetups, ZeroDivisorsFail) {
  struct Case {
    int effect, w, h, n;
  };
  // N = 0 everywhere; M = 0 below 2 pixels; P = 0 below 4 steps or rows.
  const Case cases[] = {{23, 800, 600, 0}, {36, 800, 600, 0}, {47, 800, 600, 0}, {43, 1, 600, 64},
                        {44, 800, 1, 64},  {57, 800, 1, 64},  {63, 800, 600, 3}, {64, 800, 3, 64}};
  for (const Case& c : cases) {
    EXPECT_THROW(StripSetupsOf(c.effect, c.w, c.h, c.n), TransitionFailure) << c.effect;
  }
  // Effect 61 is the exception to the N = 0 rule, since its sweeps get 4 frames each, as the band
  // table shows.
  EXPECT_NO_THROW(StripSetupsOf(61, 800, 600, 0));
}

// With dy = 600 / 64 = 9.375 every column falls at the same speed. Column j starts 150 * j higher,
// and 150 = 16 * 9.375, so it needs 64 + 16 * j steps and the columns land one after another.
TEST(SlideSetups, FallingColumnsSetOffTogetherAndArriveOneAfterAnother) {
  const StripSetups s = StripSetupsOf(14, 800, 600, 64);
  ASSERT_EQ(s.slideCount, 10);
  for (int j = 0; j < 10; ++j) {
    const SlideSetup& b = s.slides[static_cast<std::size_t>(j)];
    EXPECT_EQ(b.strip, (raster::Rect{80 * j, 0, 80 * j + 80, 600})) << j;
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.y0, -600 - 150 * j) << j;
    EXPECT_EQ(b.dy, 9.375);
    EXPECT_EQ(b.steps, 64 + 16 * j) << j;
  }
}

TEST(SlideSetups, DocumentedStripsAndStarts) {
  struct Case {
    int effect, w, h, n, slot;
    SlideSetup want;
  };
  const Case cases[] = {
      // Effect 19: the top band's left piece spans the full width, its right piece is empty.
      {19, 800, 600, 64, 0, {{0, 0, 800, 60}, -800, 0, 12.5, 0, 64, false}},
      {19, 800, 600, 64, 19, {{800, 0, 800, 60}, 2600, 0, -12.5, 0, 64 + 9 * 16, false}},
      {19, 800, 600, 64, 10, {{80, 540, 800, 600}, 800, 0, -12.5, 0, 64, false}},
      // Effect 20: the lower piece reaches one row above the upper piece's end.
      {20, 800, 600, 64, 1, {{80, 0, 160, 540}, 0, -750, 0, 9.375, 80, false}},
      {20, 800, 600, 64, 18, {{80, 539, 160, 600}, 0, 1800, 0, -9.375, 64 + 8 * 16, false}},
      // Odd sizes: the left and top parts are a pixel smaller.
      {11, 801, 601, 4, 3, {{400, 300, 801, 601}, 400, 300, -100.125, -75.125, 4, false}},
      {12, 801, 601, 4, 1, {{400, 0, 801, 300}, 0, -300, 0, 75.125, 4, false}},
      {21, 805, 600, 7, 9, {{724, 0, 805, 600}, -81, 0, 80.5 / 7, 0, 7, false}},
      {22, 805, 600, 7, 0, {{0, 0, 80, 600}, 81, 0, -80.5 / 7, 0, 7, false}},
      {10, 800, 600, 4, 0, {{0, 0, 400, 600}, 100, 0, -100, 0, 4, true}},
      {10, 800, 600, 4, 1, {{400, 0, 800, 600}, -100, 0, 100, 0, 4, true}},
      {3, 800, 600, 4, 0, {{0, 0, 800, 600}, 800, 600, -200, -150, 4, false}},
      {13, 800, 600, 4, 5, {{80, 0, 160, 600}, 0, 600, 0, -150, 4, false}},
      {15, 800, 600, 4, 4, {{0, 480, 800, 540}, -800, 0, 200, 0, 4, false}},
  };
  // dx and dy use EXPECT_DOUBLE_EQ because values such as 80.5 / 7 come from division and may
  // differ in the last bits.
  for (const Case& c : cases) {
    const StripSetups s = StripSetupsOf(c.effect, c.w, c.h, c.n);
    ASSERT_LT(c.slot, s.slideCount);
    const SlideSetup& got = s.slides[static_cast<std::size_t>(c.slot)];
    EXPECT_EQ(got.strip, c.want.strip) << c.effect << " slot " << c.slot;
    EXPECT_EQ(got.x0, c.want.x0) << c.effect << " slot " << c.slot;
    EXPECT_EQ(got.y0, c.want.y0) << c.effect << " slot " << c.slot;
    EXPECT_DOUBLE_EQ(got.dx, c.want.dx) << c.effect << " slot " << c.slot;
    EXPECT_DOUBLE_EQ(got.dy, c.want.dy) << c.effect << " slot " << c.slot;
    EXPECT_EQ(got.steps, c.want.steps) << c.effect << " slot " << c.slot;
    EXPECT_EQ(got.fromOld, c.want.fromOld) << c.effect << " slot " << c.slot;
  }
}

// Effect 10 has slides and also two bands. They start next to the middle at 399 and 401 and grow
// outward by 100 = 400 / 4 per step; the right band takes one more step than the left.
TEST(SlideSetups, OpeningDoorsBands) {
  const StripSetups s = StripSetupsOf(10, 800, 600, 4);
  ASSERT_EQ(s.bandCount, 2);
  EXPECT_EQ(s.bands[0], (BandSetup{399, 0, 100, 600, 4, 100, 0}));
  EXPECT_EQ(s.bands[1], (BandSetup{401, 0, -100, 600, 5, -100, 0}));
}

TEST(SlideSetups, SlideCountsPerEffect) {
  // Indexed by effect number, so entry 0 is unused; effect 10 is the only one here that also
  // expects bands.
  const int counts[23] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 4, 4, 10, 10, 10, 10, 2, 2, 20, 20, 10, 10};
  for (int e = 1; e <= 22; ++e) {
    const StripSetups s = StripSetupsOf(e, 800, 600, 64);
    EXPECT_EQ(s.slideCount, counts[e]) << e;
    EXPECT_EQ(s.bandCount, e == 10 ? 2 : 0) << e;
  }
}

TEST(StripSetups, OnlyTheStripFamiliesHaveThem) {
  // These numbers are below or above the strip effects 1 to 64 but still in range, so the call
  // rejects them as the wrong family. 109 is past every effect and gives a different exception.
  for (const int e : {0, 65, 69, 70, 71, 77, 96, 101, 108}) {
    EXPECT_THROW(StripSetupsOf(e, 800, 600, 64), std::invalid_argument) << e;
  }
  EXPECT_THROW(StripSetupsOf(109, 800, 600, 64), std::out_of_range);
}

}  // namespace
}  // namespace slidesaver
