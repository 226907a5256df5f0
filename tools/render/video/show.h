// The slideshow as the player plays it, drawn into video frames: the
// package read as saver mode reads it, the order, fit, background and
// effects of the slideshow, and transitions on the engine's clock, whose
// time here is the video's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "package/readdata.h"
#include "raster/raster.h"
#include "tools/render/video/job.h"

namespace tools::video {

// Where the drawn show goes: from frame `frame` on (until a later Show),
// the screen shows `image`. Frames come in rising order; a frame may be
// shown again, the later image replacing the earlier.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Show(std::int64_t frame, const raster::Bitmap& image) = 0;
  // The whole frame of the picture the show goes to next, before the
  // transition to it (or its first Show) begins.
  virtual void Composed(const raster::Bitmap& /*frame*/) {}
};

// A saver that cannot be made into a video; the message is for the user.
struct ShowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SlideshowVideo {
 public:
  // Reads the saver's package at the job's size. Throws ShowError for a file
  // that cannot be read, is no saver, or has no pictures.
  explicit SlideshowVideo(const VideoJob& job);

  const slidesaver::LoadedPackage& Package() const { return package_; }
  // The step count and length of every transition at the video's width.
  int TransitionSteps() const { return steps_; }
  std::chrono::nanoseconds TransitionLength() const { return transition_; }
  // The video's length and frame count.
  std::chrono::nanoseconds Length() const { return length_; }
  std::int64_t Frames() const { return frames_; }
  // The value Random is seeded from at the start, and at each transition
  // with the show's milliseconds added (the player uses the time of day).
  std::uint32_t Seed() const { return seed_; }

  // Draws the whole show into sink, the last Show at or before the last
  // frame. stop is asked at every frame drawn; true ends the drawing early.
  void Draw(FrameSink& sink, const std::function<bool()>& stop = {});

 private:
  VideoJob job_;
  slidesaver::LoadedPackage package_;
  int steps_ = 0;
  std::chrono::nanoseconds transition_{0};
  std::chrono::nanoseconds length_{0};
  std::int64_t frames_ = 0;
  std::uint32_t seed_ = 0;
};

}  // namespace tools::video
