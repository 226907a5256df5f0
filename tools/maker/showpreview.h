// The slideshow of the saver being made, played in a pane: the player's own
// order, fit, background, effects and transition clock (the video export's
// show, timed by the wall clock instead of a video's frames), drawn at the
// screen's size and shrunk to the pane's, on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "raster/raster.h"

namespace maker {

class ShowPreview {
 public:
  // frame hears each frame, of the pane's size; failed why the show cannot
  // be played. Both come on the drawing thread.
  ShowPreview(std::function<void(const raster::Bitmap&)> frame, std::function<void(const std::string&)> failed);
  ~ShowPreview();
  ShowPreview(const ShowPreview&) = delete;
  ShowPreview& operator=(const ShowPreview&) = delete;
  // Plays the saver at saverPath, again and again, until Stop or the next
  // Start: drawn as on a screen of screen's size, shown shrunk to pane.
  void Start(const std::string& saverPath, raster::Point screen, raster::Point pane);
  void Stop();
  bool Running() const { return worker_.joinable() && !stop_; }
  // The pane's frame of the picture the show last went to, whole (empty
  // before the first is drawn): what the pane shows once stopped.
  raster::Bitmap Still() const;

 private:
  std::function<void(const raster::Bitmap&)> frame_;
  std::function<void(const std::string&)> failed_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  mutable std::mutex stillMutex_;
  raster::Bitmap still_;
};

}  // namespace maker
