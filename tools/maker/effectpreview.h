// The selected effect played between the panel's two sample pictures, the
// way the player's settings dialog previews it, on a thread of its own so
// that the window never waits for a frame.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "raster/raster.h"

namespace maker {

class EffectPreview {
 public:
  // frame hears each frame drawn, on the drawing thread.
  EffectPreview(int width, int height, std::function<void(const raster::Bitmap&)> frame);
  ~EffectPreview();
  EffectPreview(const EffectPreview&) = delete;
  EffectPreview& operator=(const EffectPreview&) = delete;
  // Ends the running preview at its next frame and plays effect next.
  void Play(int effect);

 private:
  void Stop();
  int width_, height_;
  std::function<void(const raster::Bitmap&)> frame_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool toggle_ = false;
};

}  // namespace maker
