// The order of pictures and melodies: sequential, random without an
// immediate repeat, or shuffled decks that deal every item once.
#pragma once

#include <vector>

#include "platform/gdi/arith.h"

namespace slidesaver {

// ImageOrder values.
inline constexpr int kOrderSequential = 0;
inline constexpr int kOrderRandom = 1;
inline constexpr int kOrderShuffled = 2;

// The picture to show after current (-1 before the first) among count
// pictures. deck holds the shuffled order's undealt cards, the next one
// last; a new deck never starts with current. count <= 0 or an unknown
// order leaves current as it is.
int NextPicture(int current, int count, int order, std::vector<int>& deck, gdi::RandomGenerator& rng);

// The music's position between melodies.
struct MusicOrder {
  std::vector<int> deck;  // shuffled melodies not played yet, the next one last
  bool exhausted = false;  // a deck without looping has been played through
};

// The melody to play after current among count melodies; -1 or count when
// no further melody plays.
int NextMelody(int current, int count, bool shuffle, bool loop, MusicOrder& music, gdi::RandomGenerator& rng);

}  // namespace slidesaver
