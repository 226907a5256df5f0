/*
 * Checks the raster arithmetic helpers against tables of expected results. It covers MulDiv's
 * rounding and its -1 results, Round, Ceil and Trunc with their clamping, and the random
 * generator's step formula, range and clock seeding.
 */
#include <gtest/gtest.h>

#include <set>

#include "raster/arith.h"

namespace {

// Exact halves round away from zero, for example 4*800/256 = 12.5 gives 13 and -1*1/2 gives -1. A
// zero divisor, or a quotient beyond int such as 65536*65536/1, gives -1. The product is taken
// wider than int: 2147483647*2/2 and 46341*46341/46341 come back unchanged.
TEST(MulDiv, RoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {4, 800, 256, 13},
      {3, -255, 255, -3},
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {1, -1, 2, -1},
      {3, 1, 2, 2},
      {-3, 1, 2, -2},
      {5, 3, -2, -8},
      {0, 7, 3, 0},
      {255, 600, 256, 598},
      {1, 2, 0, -1},
      {65536, 65536, 1, -1},
      {65536, 65536, 2, -1},
      {2147483647, 2, 2, 2147483647},
      {46341, 46341, 46341, 46341},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(raster::MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
  }
}

// Round sends halves to the even neighbour (6.5 to 6, 7.5 to 8, -0.5 to 0). All three conversions
// clamp 1e12 to 2147483647.
TEST(Rounding, HalvesGoToEvenNeighbour) {
  struct Case {
    double v;
    int round, ceil, trunc;
  } cases[] = {
      {7.5, 8, 8, 7},
      {6.5, 6, 7, 6},
      {-901.5, -902, -901, -901},
      {-0.5, 0, 0, 0},
      {2.4999, 2, 3, 2},
      {-2.6, -3, -2, -2},
      {0.0, 0, 0, 0},
      {1e12, 2147483647, 2147483647, 2147483647},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(raster::Round(k.v), k.round) << k.v;
    EXPECT_EQ(raster::Ceil(k.v), k.ceil) << k.v;
    EXPECT_EQ(raster::Trunc(k.v), k.trunc) << k.v;
  }
}

TEST(Random, FollowsTheGeneratorFormula) {
  raster::RandomGenerator g;
  g.Seed(0);
  // s1 = 1: (1 * 100) >> 32 = 0; s2 = 134775814.
  EXPECT_EQ(g.Next(100), 0);
  EXPECT_EQ(g.State(), 1u);
  // The second step advances the state from 1 to 1*134775813+1, and Next scales it by the range
  // and keeps the top 32 bits.
  EXPECT_EQ(g.Next(1u << 30), static_cast<int>((134775814ull << 30) >> 32));
  g.Seed(0xffffffffu);
  // The state update wraps modulo 2^32 because it is done in uint32_t.
  const std::uint32_t s = 0xffffffffu * 134775813u + 1u;
  EXPECT_EQ(g.Next(108), static_cast<int>((static_cast<std::uint64_t>(s) * 108) >> 32));
}

// Two thousand draws from a range of 7 must all fall in [0,7) and reach all seven values. A range
// of 0 gives 0.
TEST(Random, StaysInRangeAndCoversIt) {
  raster::RandomGenerator g;
  g.Seed(12345);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = g.Next(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(g.Next(0), 0);
}

// An injected clock's value becomes the state as it is. With the clock reset to null, the seed
// must stay below 86,400,000, which is 24*3600*1000.
TEST(Random, ClockSeedsAndCanBeFixed) {
  raster::RandomGenerator g;
  g.SetClock([] { return 4242u; });
  g.Randomize();
  EXPECT_EQ(g.State(), 4242u);
  g.SetClock(nullptr);
  g.Randomize();
  EXPECT_LT(g.State(), 24u * 3600u * 1000u);
}

}  // namespace
