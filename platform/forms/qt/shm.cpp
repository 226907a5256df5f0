#include "platform/forms/qt/shm.h"

#include <QGuiApplication>

// After Qt: Xlib's macros (Bool, Status) break Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace forms::qt::x11 {

namespace {

QNativeInterface::QX11Application* X11App() {
  return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

Display* XDisplay(void* display) { return static_cast<Display*>(display); }
xcb_connection_t* XcbConnection(void* connection) { return static_cast<xcb_connection_t*>(connection); }

}  // namespace

// A shared segment with the image header Xlib puts from, what the server
// may still be reading from it, and the request after the segment's last
// put: its reply means the server has read everything put before it.
struct ShmPresenter::Segment {
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  bool attached = false;
  raster::Rect pending;
  bool fenced = false;
  unsigned fence = 0;

  // Asks for word of the server having read everything put so far.
  void Fence(xcb_connection_t* connection) {
    // The request follows the puts on the same connection: xcb sends what
    // Xlib holds first.
    if (fenced) xcb_discard_reply(connection, fence);
    fence = xcb_get_input_focus(connection).sequence;
    fenced = true;
  }

  // Forgets what the server has read; with wait, waits until it has read all.
  void Collect(xcb_connection_t* connection, bool wait) {
    if (!fenced) return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (wait) {
      reply = xcb_wait_for_reply(connection, fence, &error);
    } else if (!xcb_poll_for_reply(connection, fence, &reply, &error)) {
      return;
    }
    std::free(reply);
    std::free(error);
    fenced = false;
    pending = {};
  }
};

std::unique_ptr<ShmPresenter> ShmPresenter::Create(std::uint64_t window, int width, int height) {
  if (window == 0 || width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<ShmPresenter> presenter(new ShmPresenter(window, width, height));
  if (!presenter->Init()) return nullptr;
  return presenter;
}

ShmPresenter::ShmPresenter(std::uint64_t window, int width, int height)
    : window_(window), width_(width), height_(height) {}

bool ShmPresenter::Init() {
  QNativeInterface::QX11Application* app = X11App();
  Display* display = app ? app->display() : nullptr;
  if (!display || !app->connection() || !XShmQueryExtension(display)) return false;
  display_ = display;
  connection_ = app->connection();
  const auto window = static_cast<Window>(window_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return false;
  segment_ = std::make_unique<Segment>();
  Segment* s = segment_.get();
  s->image =
      XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                      &s->info, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
  if (!s->image) return false;
  // Rows are copied from the bitmap as they are: 0xFFRRGGBB in host order.
  const XImage& im = *s->image;
  if (im.bits_per_pixel != 32 || im.red_mask != 0xff0000 || im.green_mask != 0xff00 || im.blue_mask != 0xff ||
      im.byte_order != ImageByteOrder(display)) {
    return false;
  }
  s->info.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(im.bytes_per_line) * height_, IPC_CREAT | 0600);
  if (s->info.shmid < 0) return false;
  s->info.shmaddr = s->image->data = static_cast<char*>(shmat(s->info.shmid, nullptr, 0));
  if (s->info.shmaddr == reinterpret_cast<char*>(-1)) {
    s->info.shmaddr = s->image->data = nullptr;
    shmctl(s->info.shmid, IPC_RMID, nullptr);
    return false;
  }
  // Writable: the check below reads into it.
  s->info.readOnly = False;
  s->attached = XShmAttach(display, &s->info);
  XSync(display, False);
  // Marked for removal now, so it goes with the last process that has it
  // attached, however this one ends.
  shmctl(s->info.shmid, IPC_RMID, nullptr);
  if (!s->attached) return false;
  // A server that is not on this machine accepts the attach but cannot
  // read the segment; a read of one pixel of the root window through it
  // finds out.
  XImage* probe = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                                  ZPixmap, segment_->info.shmaddr, &segment_->info, 1, 1);
  if (!probe) return false;
  const Status read = XShmGetImage(display, DefaultRootWindow(display), probe, 0, 0, AllPlanes);
  probe->data = nullptr;
  XDestroyImage(probe);
  if (!read) return false;
  // No GraphicsExpose or NoExpose event for every put.
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display, window, GCGraphicsExposures, &values);
  if (!gc_) return false;
  const std::size_t bytes = static_cast<std::size_t>(s->image->bytes_per_line) * height_;
  warming_ = std::thread([data = s->image->data, bytes] { std::memset(data, 0, bytes); });
  return true;
}

void ShmPresenter::FinishWarming() {
  if (warming_.joinable()) warming_.join();
}

ShmPresenter::~ShmPresenter() {
  FinishWarming();
  if (!display_) return;
  Display* display = XDisplay(display_);
  Segment* s = segment_.get();
  if (s) {
    s->Collect(XcbConnection(connection_), true);
    if (s->attached) XShmDetach(display, &s->info);
    if (s->image) {
      s->image->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(s->image);
    }
  }
  if (gc_) XFreeGC(display, static_cast<GC>(gc_));
  XSync(display, False);
  if (s && s->info.shmaddr) shmdt(s->info.shmaddr);
}

void ShmPresenter::Stage(const raster::Bitmap& bitmap, const raster::Rect& rect) {
  const raster::Rect r =
      raster::Intersect(rect, {0, 0, std::min(width_, bitmap.Width()), std::min(height_, bitmap.Height())});
  if (r.Empty()) return;
  FinishWarming();
  Segment& s = *segment_;
  // Pixels the server may still be reading wait for it; by the time the
  // next frame is due it is usually done.
  xcb_connection_t* connection = XcbConnection(connection_);
  s.Collect(connection, false);
  if (!raster::Intersect(s.pending, r).Empty()) {
    if (!s.fenced) s.Fence(connection);
    s.Collect(connection, true);
  }
  const std::size_t bytes = static_cast<std::size_t>(r.Width()) * sizeof(raster::Pixel);
  for (int y = r.top; y < r.bottom; ++y) {
    char* row = s.image->data + static_cast<std::size_t>(y) * s.image->bytes_per_line;
    std::memcpy(row + static_cast<std::size_t>(r.left) * sizeof(raster::Pixel), bitmap.Row(y) + r.left, bytes);
  }
  staged_.push_back(r);
}

void ShmPresenter::Fill(const raster::Rect& rect, raster::Pixel pixel) {
  if (rect.Empty()) return;
  Send();
  Display* display = XDisplay(display_);
  XSetForeground(display, static_cast<GC>(gc_), pixel & 0xffffffu);
  XFillRectangle(display, static_cast<Window>(window_), static_cast<GC>(gc_), rect.left, rect.top,
                 static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()));
  XFlush(display);
}

void ShmPresenter::Send() {
  if (staged_.empty()) return;
  Display* display = XDisplay(display_);
  xcb_connection_t* connection = XcbConnection(connection_);
  Segment& s = *segment_;
  raster::Rect sent;
  for (const raster::Rect& r : staged_) {
    XShmPutImage(display, static_cast<Window>(window_), static_cast<GC>(gc_), s.image, r.left, r.top, r.left,
                 r.top, static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), False);
    sent = raster::Union(sent, r);
  }
  staged_.clear();
  s.pending = raster::Union(s.pending, sent);
  // A frame over the one before foretells one over this: fenced now, the
  // pixels are likely known read by the time the next frame is copied.
  // Frames side by side (a wipe) need no fence and go out in one write.
  if (!raster::Intersect(sent, previous_).Empty()) {
    s.Fence(connection);
    xcb_flush(connection);
  } else {
    XFlush(display);
  }
  previous_ = sent;
}

}  // namespace forms::qt::x11
