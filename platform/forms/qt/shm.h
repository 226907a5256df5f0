// Presenting the image control's changed rectangles straight onto its X
// window through MIT-SHM, on Qt's own connection, so that they stay in order
// with what Qt paints there. Qt's painting path copies every frame into its
// backing store and then waits for the X server before it paints the next
// one; here each frame is copied once, into one of two shared segments that
// take turns, and drawing waits for the server only when it is two frames
// behind.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "platform/gdi/gdi.h"

namespace forms::qt::x11 {

class ShmPresenter {
 public:
  // A presenter for window, width x height pixels; nullptr when Qt does not
  // talk to an X server through Xlib, the server lacks MIT-SHM or cannot
  // reach our memory, or the window's pixels are not 32-bit 0xRRGGBB.
  static std::unique_ptr<ShmPresenter> Create(std::uint64_t window, int width, int height);
  ~ShmPresenter();
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Puts rect of bitmap (which has the presenter's size) onto the window at
  // the same place; returns once the request is on its way.
  void Put(const gdi::Bitmap& bitmap, const gdi::Rect& rect);
  // Puts all of bitmap, which is the first picture of a window being
  // mapped: the put follows the map on the same connection, so the picture
  // shows without waiting for the window's first expose.
  void PutWhole(const gdi::Bitmap& bitmap) { Put(bitmap, {0, 0, width_, height_}); }

 private:
  struct Segment;
  ShmPresenter(std::uint64_t window, int width, int height);
  bool Init();
  // Touches a segment's pages on a thread while the caller goes on (a fresh
  // segment of a full screen costs thousands of page faults at its first
  // copy); joined before that segment is first written.
  void Warm(int segment);
  void FinishWarming(int segment);

  std::uint64_t window_;
  int width_;
  int height_;
  void* display_ = nullptr;     // Qt's Xlib display
  void* connection_ = nullptr;  // and its xcb connection
  void* gc_ = nullptr;
  std::unique_ptr<Segment> segments_[2];
  int next_ = 0;
  gdi::Rect previous_;
  std::thread warming_[2];
  bool warmedSecond_ = false;
};

}  // namespace forms::qt::x11
