// The music playlist: which melody follows which (in table order or
// shuffled, once or looped), and a melody of the package played from its
// temporary file.
#pragma once

#include <string>
#include <vector>

#include "package/readdata.h"
#include "platform/media/player.h"
#include "raster/arith.h"

namespace slidesaver {

// The music's position between melodies.
struct MusicOrder {
  std::vector<int> deck;   // shuffled melodies not played yet, the next one last
  bool exhausted = false;  // a deck without looping has been played through
};

// The melody to play after current among count melodies; -1 or count when
// no further melody plays.
int NextMelody(int current, int count, bool shuffle, bool loop, MusicOrder& music, raster::RandomGenerator& rng);

// The temporary file melody index of loaded plays from; empty when its
// extension could not name a file.
std::string MelodyFile(const LoadedPackage& loaded, int index);

// Copies melody index into its temporary file and plays it with a report
// when it ends. An index outside the table does nothing; a melody that
// cannot play is said on stderr, and no further melody follows it.
void PlayMelody(media::MediaPlayer& player, const LoadedPackage& loaded, int index);

}  // namespace slidesaver
