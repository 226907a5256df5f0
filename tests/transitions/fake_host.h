// A scripted host for engine tests: records the image at every message
// processing point, counts sleeps, and can raise TransAbort on cue.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "transitions/trans.h"

namespace slidesaver::testing {

class RecordingHost : public TransitionHost {
 public:
  // image: the bitmap the transition draws on (nullptr: record no frames).
  explicit RecordingHost(const gdi::Bitmap* image = nullptr) : image_(image) {
    SetTransitionHost(this);
  }
  ~RecordingHost() override { SetTransitionHost(nullptr); }

  void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }
  void ProcessMessages() override {
    ++messagePoints;
    if (image_ && recordFrames) frames.push_back(*image_);
    if (!TransBusy) busyAlways = false;
    if (abortAfter == messagePoints) TransAbort = true;
  }
  void MessageBox(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }

  bool recordFrames = true;
  int abortAfter = 0;  // 1-based message point that raises TransAbort; 0 never
  int messagePoints = 0;
  bool busyAlways = true;  // TransBusy was true at every message point
  std::vector<int> sleeps;
  std::vector<gdi::Bitmap> frames;
  std::vector<std::pair<std::string, std::string>> boxes;

 private:
  const gdi::Bitmap* image_;
};

}  // namespace slidesaver::testing
