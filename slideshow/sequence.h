// Where the next picture is chosen: sequential, random without an
// immediate repeat, or shuffled decks that deal every picture once.
#pragma once

#include <vector>

#include "raster/arith.h"

namespace slidesaver {

// ImageOrder values.
inline constexpr int kOrderSequential = 0;
inline constexpr int kOrderRandom = 1;
inline constexpr int kOrderShuffled = 2;

// The picture to show after current (-1 before the first) among count
// pictures. deck holds the shuffled order's undealt cards, the next one
// last; a new deck never starts with current. count <= 0 or an unknown
// order leaves current as it is.
int NextPicture(int current, int count, int order, std::vector<int>& deck, raster::RandomGenerator& rng);

}  // namespace slidesaver
