// The slideshow's rules as plain functions: step counts, fit rectangles,
// effect picks, picture and melody order and which input ends the saver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "slideshow/compose.h"
#include "slideshow/input.h"
#include "slideshow/playlist.h"
#include "slideshow/sequence.h"

namespace slidesaver {
namespace {

// Width 800 at speed 10 expects 4 and 1920 at speed 10 expects 192. Off the table widths, such as
// 1280 or 640, the expected counts are multiples of four.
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
    // Ties every speed from 1 to 10 at the two table widths to its table entry.
    EXPECT_EQ(TransitionSteps(800, speed), StepsAt800[speed - 1]);
    EXPECT_EQ(TransitionSteps(1024, speed), StepsAt1024[speed - 1]);
  }
}

// Resize for 300x400 on 1024x768 gives a width of 768 * 300 / 400 = 576, and (1024 - 576) / 2 =
// 224 gives 224..800. For 6000x4000 on 1920x1080 the width is 1080 * 6000 / 4000 = 1620, centred
// as 150..1770.
TEST(FitRect, EachModeOnTheScreen) {
  struct Case {
    FitMode mode;
    int FW, FH, PW, PH;
    gdi::Rect expected;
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
    // Printing the mode as an int identifies which fit failed.
    EXPECT_EQ(FitRect(c.mode, c.FW, c.FH, c.PW, c.PH), c.expected)
        << static_cast<int>(c.mode) << ": " << c.PW << "x" << c.PH << " on " << c.FW << "x" << c.FH;
  }
}

// Stretch takes precedence when both flags are true.
TEST(FitRect, StretchWinsOverResize) {
  EXPECT_EQ(FitModeOf(true, true), FitMode::Stretch);
  EXPECT_EQ(FitModeOf(false, true), FitMode::Resize);
  EXPECT_EQ(FitModeOf(false, false), FitMode::Natural);
}

// The same expectations as for compose, built with gdi::RandomGenerator instead.
TEST(RandomEffect, EmptySetIsAPlainCopyAndRepeatedBytesWeighMore) {
  gdi::RandomGenerator rng;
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

// start defaults to -1, so the first call makes the opening choice. The deck persists across
// calls, as shuffled order needs.
std::vector<int> Picks(int count, int order, int n, std::uint32_t seed, int start = -1) {
  gdi::RandomGenerator rng;
  rng.Seed(seed);
  std::vector<int> deck, picks;
  int current = start;
  for (int i = 0; i < n; ++i) picks.push_back(current = NextPicture(current, count, order, deck, rng));
  return picks;
}

// From -1, sequential order gives 0 and wraps after the last picture: 0, 1, 2, 0.
TEST(NextPicture, SequentialStartsAtZeroAndWraps) {
  EXPECT_EQ(Picks(3, kOrderSequential, 7, 1), (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
}

TEST(NextPicture, OnePictureStaysInEveryOrder) {
  for (int order : {kOrderSequential, kOrderRandom, kOrderShuffled}) {
    EXPECT_EQ(Picks(1, order, 4, 9), (std::vector<int>{0, 0, 0, 0})) << "order " << order;
  }
}

// With no pictures the index stays -1. Order 7 is none of the three known orders, so index 3 is
// kept.
TEST(NextPicture, NoPicturesOrAnUnknownOrderLeaveTheIndex) {
  EXPECT_EQ(Picks(0, kOrderSequential, 2, 1), (std::vector<int>{-1, -1}));
  EXPECT_EQ(Picks(5, 7, 2, 1, 3), (std::vector<int>{3, 3}));
}

// With two pictures, never repeating means strict alternation. The seed 4000000000 lies above the
// signed 32-bit range.
TEST(NextPicture, TwoPicturesAlternateInRandomAndShuffledOrder) {
  for (int order : {kOrderRandom, kOrderShuffled}) {
    for (std::uint32_t seed : {1u, 77u, 4000000000u}) {
      const std::vector<int> p = Picks(2, order, 40, seed);
      for (std::size_t i = 1; i < p.size(); ++i) ASSERT_NE(p[i], p[i - 1]) << "order " << order << " at " << i;
    }
  }
}

// 500 picks from five pictures never repeat back to back, and every picture appears.
TEST(NextPicture, RandomNeverRepeatsAndReachesEveryPicture) {
  const std::vector<int> p = Picks(5, kOrderRandom, 500, 31337);
  for (std::size_t i = 1; i < p.size(); ++i) ASSERT_NE(p[i], p[i - 1]);
  EXPECT_EQ(std::set<int>(p.begin(), p.end()), (std::set<int>{0, 1, 2, 3, 4}));
}

// Each block of n picks is a permutation of 0..n-1. The adjacency check spans block edges too, so
// a new deck never starts with the previous deck's last picture.
TEST(NextPicture, ShuffledDealsEveryPictureOncePerDeckAndNeverRepeatsAcrossDecks) {
  for (int n : {3, 7, 20}) {
    // The seed varies with n, so each size is dealt from a different sequence.
    const std::vector<int> p = Picks(n, kOrderShuffled, n * 30, 2024u + static_cast<unsigned>(n));
    for (std::size_t block = 0; block < p.size(); block += static_cast<std::size_t>(n)) {
      std::vector<int> deck(p.begin() + static_cast<long>(block), p.begin() + static_cast<long>(block) + n);
      std::sort(deck.begin(), deck.end());
      for (int i = 0; i < n; ++i) ASSERT_EQ(deck[static_cast<std::size_t>(i)], i) << "n " << n << " block " << block;
    }
    for (std::size_t i = 1; i < p.size(); ++i) ASSERT_NE(p[i], p[i - 1]) << "n " << n << " at " << i;
  }
}

// Identical helper to the playlist test, using gdi::RandomGenerator.
std::vector<int> Melodies(int count, bool shuffle, bool loop, int n, std::uint32_t seed = 5) {
  gdi::RandomGenerator rng;
  rng.Seed(seed);
  MusicOrder music;
  std::vector<int> out;
  int current = shuffle ? -1 : 0;
  for (int i = 0; i < n; ++i) out.push_back(current = NextMelody(current, count, shuffle, loop, music, rng));
  return out;
}

// 0, 1, 2 wrap to 0 only when looping.
TEST(NextMelody, TableOrderOnceOrLooped) {
  // After melody 0: 1, 2, then past the end.
  EXPECT_EQ(Melodies(3, false, false, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Melodies(3, false, true, 5), (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_EQ(Melodies(1, false, true, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Melodies(0, false, true, 1), (std::vector<int>{0}));
}

// A single shuffled melody plays once and then returns -1. An empty list returns -1 even when
// looping.
TEST(NextMelody, ShuffledPlaysEachOnceThenStopsUnlessLooping) {
  std::vector<int> once = Melodies(4, true, false, 6);
  std::vector<int> deck(once.begin(), once.begin() + 4);
  std::sort(deck.begin(), deck.end());
  EXPECT_EQ(deck, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(once[4], -1);
  EXPECT_EQ(once[5], -1);
  EXPECT_EQ(Melodies(1, true, false, 3), (std::vector<int>{0, -1, -1}));
  EXPECT_EQ(Melodies(0, true, true, 2), (std::vector<int>{-1, -1}));

  const std::vector<int> looped = Melodies(3, true, true, 30);
  for (std::size_t block = 0; block < looped.size(); block += 3) {
    std::vector<int> d(looped.begin() + static_cast<long>(block), looped.begin() + static_cast<long>(block) + 3);
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (std::vector<int>{0, 1, 2})) << "deck at " << block;
  }
}

// Activation, key and button-down messages end the saver. Button-up, wheel and paint messages do
// not. Moves of up to 5 px from 100,200 stay, and 6 px ends.
TEST(InputEndsSaver, TheMessageTable) {
  const gdi::Point start{100, 200};
  struct Case {
    unsigned message;
    std::int64_t lParam;
    bool ends;
  };
  const Case cases[] = {
      {forms::WM_ACTIVATE, 0, true},
      {forms::WM_ACTIVATEAPP, 0, true},
      {forms::WM_NCACTIVATE, 0, true},
      {forms::WM_KEYDOWN, 0, true},
      {forms::WM_KEYUP, 0, true},
      {forms::WM_SYSKEYDOWN, 0, true},
      {forms::WM_SYSKEYUP, 0, true},
      {forms::WM_LBUTTONDOWN, 0, true},
      {forms::WM_RBUTTONDOWN, 0, true},
      {forms::WM_MBUTTONDOWN, 0, true},
      {514 /* WM_LBUTTONUP */, 0, false},
      {522 /* WM_MOUSEWHEEL */, 0, false},
      {15 /* WM_PAINT */, 0, false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(100, 200), false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(105, 195), false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(95, 205), false},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(106, 200), true},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(94, 200), true},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(100, 206), true},
      {forms::WM_MOUSEMOVE, forms::MakeLParam(100, 194), true},
      // Positions are unsigned halves: a pointer left of the screen reads far right.
      {forms::WM_MOUSEMOVE, forms::MakeLParam(-1, 200), true},
  };
  // The middle field is 0 in every case, so only the message and lParam vary.
  for (const Case& c : cases) {
    EXPECT_EQ(InputEndsSaver({c.message, 0, c.lParam}, start), c.ends)
        << "message " << c.message << " lParam " << c.lParam;
  }
}

}  // namespace
}  // namespace slidesaver
