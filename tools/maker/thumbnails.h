// Thumbnails of the pictures in the list, decoded on worker threads at the
// smallest scale that still fills a thumbnail (JPEG's DCT scaling), so that
// adding a thousand photos leaves the window free to answer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raster/raster.h"

namespace maker {

// What a thumbnail's decode learnt about its file.
struct Thumbnail {
  raster::Bitmap Image;  // fitted into the thumbnail box; empty when it does not decode
  int Width = 0;      // the picture's own size
  int Height = 0;
  std::int64_t Bytes = 0;
  std::string Problem;  // why `slidesaver-pack` would refuse it; empty when it takes it
};

// Decodes one file as a thumbnail fitted into width x height; runs on any thread.
Thumbnail DecodeThumbnail(const std::string& path, int width, int height);

// A pool of decoding threads, one per core.
class ThumbnailLoader {
 public:
  // ready hears each answer, on a worker thread.
  using Ready = std::function<void(const std::string& path, Thumbnail thumbnail)>;
  ThumbnailLoader(int width, int height, Ready ready);
  // Waits for the decodes under way; the pending ones are dropped.
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // Queued in order of asking.
  void Request(const std::string& path);

 private:
  void Work();
  int width_, height_;
  Ready ready_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace maker
