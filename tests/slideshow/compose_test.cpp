// Composing a frame: the transition's step count, the fit of a picture on
// the screen, and the pick of an effect from the user's set.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "slideshow/compose.h"

namespace slidesaver {
namespace {

// Checks TransitionSteps against fixed step tables at widths 800 and 1024, and against other
// widths where every expected count is a multiple of four. For example, 1366 at speed 4 expects
// 340, 801 at speed 1 expects 800 rather than 801, and width 3 expects 0.
TEST(TransitionSteps, TablesAtTheirWidthsAndMultiplesOfFourElsewhere) {
  struct Case {
    int width, speed, steps;
  };
  const Case cases[] = {
      {800, 1, 800},   {800, 4, 200},   {800, 10, 4},    {1024, 1, 1024}, {1024, 3, 400},
      {1024, 4, 256},  {1024, 10, 4},   {1280, 4, 320},  {1366, 4, 340},  {640, 7, 88},
      {1920, 10, 192}, {1920, 1, 1920}, {3840, 1, 3840}, {801, 1, 800},   {3, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransitionSteps(c.width, c.speed), c.steps) << c.width << " at speed " << c.speed;
  }
  for (int speed = 1; speed <= 10; ++speed) {
    // Speeds run from 1 to 10 while the tables are indexed from zero, so speed 1 reads entry 0 of
    // StepsAt800 and StepsAt1024.
    EXPECT_EQ(TransitionSteps(800, speed), StepsAt800[speed - 1]);
    EXPECT_EQ(TransitionSteps(1024, speed), StepsAt1024[speed - 1]);
  }
}

// Resize keeps proportions and centres the picture. For 400x200 on 1024x768 the height is 1024 *
// 200 / 400 = 512, and (768 - 512) / 2 = 128 gives the band 128..640. Natural centres the picture
// unscaled. For 400x300 that gives (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234. A larger
// picture gets a negative origin, (1024 - 2000) / 2 = -488. For 1025x769 the origin is (1024 -
// 1025) / 2, which truncates to 0. A zero dimension gives an empty Rect.
TEST(FitRect, EachModeOnTheScreen) {
  struct Case {
    FitMode mode;
    int FW, FH, PW, PH;
    raster::Rect expected;
  };
  const Case cases[] = {
      {FitMode::Stretch, 1024, 768, 400, 300, {0, 0, 1024, 768}},
      {FitMode::Stretch, 1024, 768, 5000, 10, {0, 0, 1024, 768}},
      // Same proportions: the width limits and the picture fills the screen.
      {FitMode::Resize, 1024, 768, 400, 300, {0, 0, 1024, 768}},
      {FitMode::Resize, 1024, 768, 400, 200, {0, 128, 1024, 640}},
      {FitMode::Resize, 1024, 768, 300, 400, {224, 0, 800, 768}},
      // H' = 1920 * 4000 / 6000 = 1280 > 1080: limited by the height.
      {FitMode::Resize, 1920, 1080, 6000, 4000, {150, 0, 1770, 1080}},
      // An odd H' (1024 * 3 / 4 = 768 is even; 1000 * 1 / 3 = 333 is not).
      {FitMode::Resize, 1000, 800, 3, 1, {0, 400 - 166, 1000, 400 + 166}},
      {FitMode::Resize, 1024, 768, 10, 10, {128, 0, 896, 768}},
      {FitMode::Natural, 1024, 768, 400, 300, {312, 234, 712, 534}},
      {FitMode::Natural, 1024, 768, 2000, 1000, {-488, -116, 1512, 884}},
      {FitMode::Natural, 1024, 768, 1025, 769, {0, 0, 1025, 769}},
      {FitMode::Natural, 1024, 768, 0, 10, {}},
      {FitMode::Resize, 1024, 768, 10, 0, {}},
  };
  for (const Case& c : cases) {
    // The mode is printed as an int so that a failing case names its mode.
    EXPECT_EQ(FitRect(c.mode, c.FW, c.FH, c.PW, c.PH), c.expected)
        << static_cast<int>(c.mode) << ": " << c.PW << "x" << c.PH << " on " << c.FW << "x" << c.FH;
  }
}

// With both flags set the result is Stretch. The second flag alone gives Resize, and neither flag
// gives Natural.
TEST(FitRect, StretchWinsOverResize) {
  EXPECT_EQ(FitModeOf(true, true), FitMode::Stretch);
  EXPECT_EQ(FitModeOf(false, true), FitMode::Resize);
  EXPECT_EQ(FitModeOf(false, false), FitMode::Natural);
}

// An empty set yields 0. A single 0xff byte yields 255, so bytes count as unsigned. In the
// four-byte set, 5 appears three times and 23 once, so over 4000 draws they should come out near
// 75% and 25%. The fixed seed makes the run repeatable.
TEST(RandomEffect, EmptySetIsAPlainCopyAndRepeatedBytesWeighMore) {
  raster::RandomGenerator rng;
  rng.Seed(12345);
  EXPECT_EQ(RandomEffect("", rng), 0);
  EXPECT_EQ(RandomEffect(std::string(1, '\xff'), rng), 255);
  std::map<int, int> seen;
  const std::string set("\x05\x05\x05\x17", 4);
  for (int i = 0; i < 4000; ++i) ++seen[RandomEffect(set, rng)];
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[5] / 4000.0, 0.75, 0.03);
  EXPECT_NEAR(seen[23] / 4000.0, 0.25, 0.03);
}

}  // namespace
}  // namespace slidesaver
