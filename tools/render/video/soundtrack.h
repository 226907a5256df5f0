// The saver's music as its playlist plays it (order, shuffle, loop; nothing
// when muted), made into 48 kHz stereo for the video: WAV, MP3 and OGG
// decoded with FFmpeg's libraries, MIDI rendered with FluidSynth and a
// General MIDI sound font. The sound fades out over the video's last second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "package/readdata.h"
#include "slideshow/playlist.h"
#include "tools/render/video/encoder.h"

namespace tools::video {

// One melody being decoded.
class Melody {
 public:
  virtual ~Melody() = default;
  // Up to count samples of each channel; fewer only at the melody's end.
  virtual int Read(float* left, float* right, int count) = 0;
};

// Whether a video of this package has sound: not muted, with melodies.
bool HasMusic(const slidesaver::LoadedPackage& package);

// The General MIDI sound font MIDI melodies are rendered with, as the
// player's music finds one; "" when none is installed.
std::string SoundFontPath();

// A melody file decoded by its extension (".wav", ".mid", ...). Throws
// std::runtime_error for one that cannot be opened or decoded.
std::unique_ptr<Melody> OpenMelody(const std::string& path, const std::string& extension);

class Soundtrack final : public AudioSource {
 public:
  // seed: the music's shuffle (its own generator, so the pictures' order
  // does not depend on when a melody ends). total: the video's samples.
  Soundtrack(const slidesaver::LoadedPackage& package, std::uint32_t seed, std::int64_t total);
  ~Soundtrack() override;

  void Read(float* left, float* right, int count) override;

 private:
  // Starts melody `index_`; false (and silence from then on) when it fails.
  bool Start();
  // The next melody after the one that ended, as the player picks it.
  void Advance();

  const slidesaver::LoadedPackage& package_;
  std::string stem_;
  std::string file_;  // the playing melody's temporary file
  std::unique_ptr<Melody> melody_;
  slidesaver::MusicOrder order_;
  raster::RandomGenerator rng_;
  int index_ = -1;
  int silentInARow_ = 0;  // melodies that ended without a sample
  bool over_ = false;
  std::int64_t position_ = 0;
  std::int64_t total_ = 0;
};

}  // namespace tools::video
