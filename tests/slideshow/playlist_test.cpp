// The music playlist: which melody follows which, once or looped,
// in table order or shuffled.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "slideshow/playlist.h"

namespace slidesaver {
namespace {

// Shuffled play starts from no melody (-1) and table order from melody 0. Each result is fed back
// as current, with a new generator seeded per call.
std::vector<int> Melodies(int count, bool shuffle, bool loop, int n, std::uint32_t seed = 5) {
  raster::RandomGenerator rng;
  rng.Seed(seed);
  MusicOrder music;
  std::vector<int> out;
  int current = shuffle ? -1 : 0;
  for (int i = 0; i < n; ++i) out.push_back(current = NextMelody(current, count, shuffle, loop, music, rng));
  return out;
}

// With three melodies not looping, the third call returns 3, one past the end. Looping wraps to 0.
// One melody repeats, and a count of 0 returns 0.
TEST(NextMelody, TableOrderOnceOrLooped) {
  // After melody 0: 1, 2, then past the end.
  EXPECT_EQ(Melodies(3, false, false, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Melodies(3, false, true, 5), (std::vector<int>{1, 2, 0, 1, 2}));
  EXPECT_EQ(Melodies(1, false, true, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Melodies(0, false, true, 1), (std::vector<int>{0}));
}

// Without looping, the first four shuffled picks are a permutation of 0..3 and every later pick is
// -1. With looping, every block of three picks is a full deck.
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
    std::vector<int> d(looped.begin() + static_cast<long>(block),
                       looped.begin() + static_cast<long>(block) + 3);
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (std::vector<int>{0, 1, 2})) << "deck at " << block;
  }
}

}  // namespace
}  // namespace slidesaver
