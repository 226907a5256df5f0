// A scripted host for engine tests: records the image at every message
// processing point, counts sleeps, and can stop the transition on cue. It
// owns the transition run the tests play through.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "raster/raster.h"
#include "transitions/families.h"
#include "transitions/trans.h"

namespace slidesaver::testing {

class RecordingHost : public TransitionHost {
 public:
  // image: the bitmap the transition draws on (nullptr: record no frames).
  explicit RecordingHost(const raster::Bitmap* image = nullptr) : image_(image) {}
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }
  void ProcessMessages() override {
    ++messagePoints;
    if (image_ && recordFrames) frames.push_back(*image_);
    if (!run.Busy()) busyAlways = false;
    if (abortAfter == messagePoints) run.Abort();
  }
  void MessageBox(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }

  TransitionRun run{*this};
  // The canvas a family draws on, while RunFamily runs it.
  const raster::Canvas* canvas = nullptr;
  bool recordFrames = true;
  int abortAfter = 0;  // 1-based message point that stops the transition; 0 never
  int messagePoints = 0;
  bool busyAlways = true;  // the run was busy at every message point
  std::vector<int> sleeps;
  std::vector<raster::Bitmap> frames;
  std::vector<std::pair<std::string, std::string>> boxes;

 private:
  const raster::Bitmap* image_;
};

}  // namespace slidesaver::testing
