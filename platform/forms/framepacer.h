// Which frames of a transition go to the screen, and when. At the smoothest
// speed a transition draws a frame every few tens of microseconds, far more
// often than any screen shows one; each put costs a trip to the window
// system that can outweigh drawing a thin frame many times over. The pacer
// lets the changed rectangles of frames that follow each other within an
// interval wait and go out together, as long as their common bounding box
// adds little that did not change. What is still waiting when the drawing
// stops goes out with the next frame or with the window's idle painting.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "raster/raster.h"

namespace forms {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // A thousand puts a second at most, unless a frame does not fit with the
  // ones waiting; far above any screen's refresh.
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(1);
  // Pixels a merge may add to what changed: about a column of a large
  // screen, copied in a few microseconds.
  static constexpr std::int64_t kSlackPixels = 32 * 1024;

  // A frame whose changed rectangle is dirty (may be empty) is drawn at
  // now. Returns what to put on the screen now, in order: what waited,
  // when this frame does not fit with it, then everything due.
  std::array<raster::Rect, 2> Frame(const raster::Rect& dirty, Clock::time_point now) {
    std::array<raster::Rect, 2> out{};
    if (!dirty.Empty()) {
      const raster::Rect merged = raster::Union(waiting_, dirty);
      if (!waiting_.Empty() && Area(merged) > Area(waiting_) + Area(dirty) + kSlackPixels) {
        out[0] = waiting_;
        waiting_ = dirty;
      } else {
        waiting_ = merged;
      }
    }
    if (!waiting_.Empty() && now - lastPut_ >= kInterval) {
      out[1] = waiting_;
      waiting_ = {};
      lastPut_ = now;
    }
    return out;
  }

  // What waits, now to go out another way; forgotten here.
  raster::Rect TakeWaiting() {
    const raster::Rect r = waiting_;
    waiting_ = {};
    return r;
  }

 private:
  static std::int64_t Area(const raster::Rect& r) {
    return r.Empty() ? 0 : static_cast<std::int64_t>(r.Width()) * r.Height();
  }

  raster::Rect waiting_;
  Clock::time_point lastPut_{};
};

}  // namespace forms
