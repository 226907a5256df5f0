// Runs a strip effect's family routine directly (without PlayTransition's
// final full copy) from the tagged old picture to the tagged new one, so a
// test sees every frame exactly as the family left it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "tests/transitions/fake_host.h"
#include "tests/transitions/tagged_pictures.h"
#include "transitions/families.h"
#include "transitions/trans.h"

namespace slidesaver::testing {

struct RunOptions {
  int abortAfter = 0;  // as in RecordingHost
  int delay = 0;
  bool record = true;  // keep a copy of every frame
  // Called with the 1-based frame number and the image after every frame,
  // the last one included; a cheap alternative to recording big frames.
  std::function<void(int, const raster::Bitmap&)> probe;
};

inline RunOptions AbortAfter(int k) {
  RunOptions o;
  o.abortAfter = k;
  return o;
}
inline RunOptions Unrecorded() {
  RunOptions o;
  o.record = false;
  return o;
}

struct StripRun {
  std::vector<raster::Bitmap> frames;  // after every frame, the last one included
  raster::Bitmap last;                 // the image when the family returned
  int messagePoints = 0;
  std::vector<int> sleeps;
};

class ProbingHost : public RecordingHost {
 public:
  ProbingHost(const raster::Bitmap* image, const RunOptions& options)
      : RecordingHost(image), image_(image), options_(options) {}
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    if (options_.probe) options_.probe(messagePoints, *image_);
  }

 private:
  const raster::Bitmap* image_;
  const RunOptions& options_;
};

// effect 1..64.
inline StripRun RunStripEffect(int effect, int w, int h, int n, const RunOptions& options = {}) {
  raster::Bitmap image = TaggedPicture(w, h, false);
  raster::Bitmap picture = TaggedPicture(w, h, true);
  raster::Canvas target(image);
  const raster::Canvas source(picture);
  StripRun run;
  {
    ProbingHost host(&image, options);
    host.recordFrames = options.record;
    host.abortAfter = options.abortAfter;
    {
      const RunScope scope(host.run, n);
      Frames frames(host.run, Pacing::Delay(options.delay), w);
      RunEffectFamily(frames, target, source, effect);
    }
    run.frames = std::move(host.frames);
    run.messagePoints = host.messagePoints;
    run.sleeps = host.sleeps;
  }
  if (options.probe) options.probe(run.messagePoints + 1, image);
  if (options.record) run.frames.push_back(image);
  run.last = std::move(image);
  return run;
}

}  // namespace slidesaver::testing
