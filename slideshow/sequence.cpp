#include "slideshow/sequence.h"

#include <numeric>
#include <utility>

namespace slidesaver {

namespace {

// At least 3n + 1 random swaps, and the top card is not the picture just
// shown, so no picture appears twice in a row across decks.
void DealPictureDeck(std::vector<int>& deck, int n, int previous, raster::RandomGenerator& rng) {
  deck.resize(static_cast<std::size_t>(n));
  std::iota(deck.begin(), deck.end(), 0);
  for (long long round = 1;; ++round) {
    const int a = rng.Next(n);
    const int b = rng.Next(n);
    std::swap(deck[static_cast<std::size_t>(a)], deck[static_cast<std::size_t>(b)]);
    if (n < 2 || (round > 3LL * n && deck.back() != previous)) break;
  }
}

}  // namespace

int NextPicture(int current, int count, int order, std::vector<int>& deck, raster::RandomGenerator& rng) {
  const int n = count;
  if (n <= 0) return current;
  switch (order) {
    case kOrderSequential: return (current + 1) % n;
    case kOrderRandom: {
      int next = current;
      do {
        next = rng.Next(n);
      } while (n >= 2 && next == current);
      return next;
    }
    case kOrderShuffled: {
      if (deck.empty()) DealPictureDeck(deck, n, current, rng);
      const int next = deck.back();
      deck.pop_back();
      return next;
    }
    default: return current;
  }
}

}  // namespace slidesaver
