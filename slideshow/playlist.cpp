/*
 * Picks the next melody, either in table order or from a shuffled deck kept in MusicOrder. It
 * plays a melody by extracting it to a temporary file and opening it with the media player, which
 * reports when it ends.
 */
#include "slideshow/playlist.h"

#include <cstdio>
#include <exception>
#include <numeric>
#include <utility>

#include "package/files.h"

namespace slidesaver {

int NextMelody(int current, int count, bool shuffle, bool loop, MusicOrder& music,
               raster::RandomGenerator& rng) {
  const int n = count;
  if (!shuffle) {
    const int next = current + 1;
    // Without shuffle, after the last of 3 melodies (current 2) next is 3: looping turns it into
    // 0, otherwise 3 stays and callers treat it as the end.
    return next >= n && loop ? 0 : next;
  }
  // A fresh deck is dealt when the last one is used up, unless a non-looping deck was already
  // played through: indices 0..n-1, each swapped with a random position.
  if (music.deck.empty() && !music.exhausted && n > 0) {
    music.deck.resize(static_cast<std::size_t>(n));
    std::iota(music.deck.begin(), music.deck.end(), 0);
    for (int j = 0; j < n; ++j) {
      std::swap(music.deck[static_cast<std::size_t>(j)], music.deck[static_cast<std::size_t>(rng.Next(n))]);
    }
  }
  if (music.deck.empty()) return -1;
  const int next = music.deck.back();
  music.deck.pop_back();
  if (music.deck.empty() && !loop) music.exhausted = true;
  return next;
}

std::string MelodyFile(const LoadedPackage& loaded, int index) {
  const MemberEntry& e = loaded.MusicTable[static_cast<std::size_t>(index)];
  const std::string ext = ExtString(e.Ext);
  return IsSafeExtension(ext) ? TempDirectory() + "SSSND" + ext : std::string();
}

void PlayMelody(media::MediaPlayer& player, const LoadedPackage& loaded, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= loaded.MusicTable.size()) return;
  try {
    const MemberEntry& entry = loaded.MusicTable[static_cast<std::size_t>(index)];
    const std::string path = ExtractMember(loaded, entry, MemberKind::Melody, "SSSND");
    player.SetFileName(path);
    player.Open();
    player.SetNotify(true);
    player.Play();
  } catch (const std::exception& e) {
    // Silence from here on: no report will come to start the next melody.
    std::fprintf(stderr, "slidesaver: melody %d not played: %s\n", index, e.what());
  } catch (...) {
  }
}

}  // namespace slidesaver
