// Presenting the image control's changed rectangles straight onto its X
// window through MIT-SHM, on Qt's own connection, so that they stay in order
// with what Qt paints there. Qt's painting path copies every frame into its
// backing store and then waits for the X server before it paints the next
// one; here each frame is copied once into a shared segment, and drawing
// waits for the server only when a frame overlaps one it has not read yet.
// A frame may be copied ahead of the moment it is due and put then, so that
// the copy of a full screen does not delay it.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "raster/raster.h"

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
  void Put(const raster::Bitmap& bitmap, const raster::Rect& rect) {
    Stage(bitmap, rect);
    Send();
  }
  // Put in two halves: Stage copies rect of bitmap into shared memory, Send
  // puts everything staged onto the window.
  void Stage(const raster::Bitmap& bitmap, const raster::Rect& rect);
  void Send();
  // Fills rect of the window with pixel, in order with the puts.
  void Fill(const raster::Rect& rect, raster::Pixel pixel);
  // Puts all of bitmap, which is the first picture of a window being
  // mapped: the put follows the map on the same connection, so the picture
  // shows without waiting for the window's first expose.
  void PutWhole(const raster::Bitmap& bitmap) { Put(bitmap, {0, 0, width_, height_}); }

 private:
  struct Segment;
  ShmPresenter(std::uint64_t window, int width, int height);
  bool Init();
  // The segment's pages are touched on a thread while the first picture is
  // made (a fresh segment of a full screen costs thousands of page faults
  // at its first copy); joined before it is first written.
  void FinishWarming();

  std::uint64_t window_;
  int width_;
  int height_;
  void* display_ = nullptr;     // Qt's Xlib display
  void* connection_ = nullptr;  // and its xcb connection
  void* gc_ = nullptr;
  std::unique_ptr<Segment> segment_;
  // Copied and not yet put, in order.
  std::vector<raster::Rect> staged_;
  raster::Rect previous_;
  std::thread warming_;
};

}  // namespace forms::qt::x11
