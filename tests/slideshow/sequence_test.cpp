// Which picture comes next: in sequence, at random without a repeat, or
// dealt from shuffled decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "slideshow/sequence.h"

namespace slidesaver {
namespace {

// Calls NextPicture n times and feeds each result back as the current index. One deck and one
// generator seeded with seed are shared by every call, so a run always repeats for the same seed.
// The default start of -1 means nothing has been shown yet, and in sequential order that first
// becomes 0.
std::vector<int> Picks(int count, int order, int n, std::uint32_t seed, int start = -1) {
  raster::RandomGenerator rng;
  rng.Seed(seed);
  std::vector<int> deck, picks;
  int current = start;
  for (int i = 0; i < n; ++i) picks.push_back(current = NextPicture(current, count, order, deck, rng));
  return picks;
}

TEST(NextPicture, SequentialStartsAtZeroAndWraps) {
  EXPECT_EQ(Picks(3, kOrderSequential, 7, 1), (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
}

TEST(NextPicture, OnePictureStaysInEveryOrder) {
  for (int order : {kOrderSequential, kOrderRandom, kOrderShuffled}) {
    EXPECT_EQ(Picks(1, order, 4, 9), (std::vector<int>{0, 0, 0, 0})) << "order " << order;
  }
}

TEST(NextPicture, NoPicturesOrAnUnknownOrderLeaveTheIndex) {
  // With no pictures the index stays at -1. Order 7 is none of the three known orders, so the
  // start index 3 comes back unchanged every time.
  EXPECT_EQ(Picks(0, kOrderSequential, 2, 1), (std::vector<int>{-1, -1}));
  EXPECT_EQ(Picks(5, 7, 2, 1, 3), (std::vector<int>{3, 3}));
}

TEST(NextPicture, TwoPicturesAlternateInRandomAndShuffledOrder) {
  for (int order : {kOrderRandom, kOrderShuffled}) {
    // The seeds range from small values to one above 2^31, so the check does not depend on a
    // particular generator state.
    for (std::uint32_t seed : {1u, 77u, 4000000000u}) {
      const std::vector<int> p = Picks(2, order, 40, seed);
      // With two pictures and no repeat allowed, only the other picture is left, so each pick must
      // differ from the one before it.
      for (std::size_t i = 1; i < p.size(); ++i)
        ASSERT_NE(p[i], p[i - 1]) << "order " << order << " at " << i;
    }
  }
}

TEST(NextPicture, RandomNeverRepeatsAndReachesEveryPicture) {
  const std::vector<int> p = Picks(5, kOrderRandom, 500, 31337);
  for (std::size_t i = 1; i < p.size(); ++i) ASSERT_NE(p[i], p[i - 1]);
  EXPECT_EQ(std::set<int>(p.begin(), p.end()), (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(NextPicture, ShuffledDealsEveryPictureOncePerDeckAndNeverRepeatsAcrossDecks) {
  for (int n : {3, 7, 20}) {
    const std::vector<int> p = Picks(n, kOrderShuffled, n * 30, 2024u + static_cast<unsigned>(n));
    // Each block of n consecutive picks is one deck. Sorted, the block must be exactly 0..n-1,
    // with nothing missing and nothing dealt twice.
    for (std::size_t block = 0; block < p.size(); block += static_cast<std::size_t>(n)) {
      std::vector<int> deck(p.begin() + static_cast<long>(block), p.begin() + static_cast<long>(block) + n);
      std::sort(deck.begin(), deck.end());
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(deck[static_cast<std::size_t>(i)], i) << "n " << n << " block " << block;
    }
    // The no-repeat check also spans deck boundaries, so a new deck must not start with the last
    // card of the deck before it.
    for (std::size_t i = 1; i < p.size(); ++i) ASSERT_NE(p[i], p[i - 1]) << "n " << n << " at " << i;
  }
}

}  // namespace
}  // namespace slidesaver
