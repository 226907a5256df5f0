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
  gdi::Rect pending;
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
  for (std::unique_ptr<Segment>& s : segments_) {
    s = std::make_unique<Segment>();
    s->image =
        XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                        &s->info, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    if (!s->image) return false;
    // Rows are copied from the bitmap as they are: 0xFFRRGGBB in host order.
    const XImage& im = *s->image;
    if (im.bits_per_pixel != 32 || im.red_mask != 0xff0000 || im.green_mask != 0xff00 ||
        im.blue_mask != 0xff || im.byte_order != ImageByteOrder(display)) {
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
  }
  // A server that is not on this machine accepts the attach but cannot
  // read the segment; a read of one pixel of the root window through it
  // finds out.
  XImage* probe = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth),
                                  ZPixmap, segments_[0]->info.shmaddr, &segments_[0]->info, 1, 1);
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
  // The second segment is warmed once the first picture is out, while it
  // rests: its first frame opens a transition, and a full screen's faults
  // would hold that frame back by tens of milliseconds.
  Warm(0);
  return true;
}

void ShmPresenter::Warm(int segment) {
  const Segment& s = *segments_[segment];
  warming_[segment] =
      std::thread([data = s.image->data, bytes = static_cast<std::size_t>(s.image->bytes_per_line) * height_] {
        std::memset(data, 0, bytes);
      });
}

void ShmPresenter::FinishWarming(int segment) {
  if (warming_[segment].joinable()) warming_[segment].join();
}

ShmPresenter::~ShmPresenter() {
  FinishWarming(0);
  FinishWarming(1);
  if (!display_) return;
  Display* display = XDisplay(display_);
  for (std::unique_ptr<Segment>& s : segments_) {
    if (!s) continue;
    s->Collect(XcbConnection(connection_), true);
    if (s->attached) XShmDetach(display, &s->info);
    if (s->image) {
      s->image->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(s->image);
    }
  }
  if (gc_) XFreeGC(display, static_cast<GC>(gc_));
  XSync(display, False);
  for (std::unique_ptr<Segment>& s : segments_) {
    if (s && s->info.shmaddr) shmdt(s->info.shmaddr);
  }
}

void ShmPresenter::Put(const gdi::Bitmap& bitmap, const gdi::Rect& rect) {
  const gdi::Rect r =
      gdi::Intersect(rect, {0, 0, std::min(width_, bitmap.Width()), std::min(height_, bitmap.Height())});
  if (r.Empty()) return;
  Display* display = XDisplay(display_);
  xcb_connection_t* connection = XcbConnection(connection_);
  const int segment = next_;
  FinishWarming(segment);
  Segment& s = *segments_[segment];
  next_ = 1 - next_;
  // Qt's painting waits for the server whenever a frame overlaps the one
  // before; the segments taking turns let the server read one while the
  // next frame goes into the other.
  s.Collect(connection, false);
  if (!gdi::Intersect(s.pending, r).Empty()) {
    if (!s.fenced) s.Fence(connection);
    s.Collect(connection, true);
  }
  const std::size_t bytes = static_cast<std::size_t>(r.Width()) * sizeof(gdi::Pixel);
  for (int y = r.top; y < r.bottom; ++y) {
    char* row = s.image->data + static_cast<std::size_t>(y) * s.image->bytes_per_line;
    std::memcpy(row + static_cast<std::size_t>(r.left) * sizeof(gdi::Pixel), bitmap.Row(y) + r.left, bytes);
  }
  XShmPutImage(display, static_cast<Window>(window_), static_cast<GC>(gc_), s.image, r.left, r.top, r.left,
               r.top, static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), False);
  s.pending = gdi::Union(s.pending, r);
  // A frame over the one before foretells one over this: fenced now, the
  // segment is likely known free by the time it comes round again. Frames
  // side by side (a wipe) need no fence and go out in one write.
  if (!gdi::Intersect(r, previous_).Empty()) {
    s.Fence(connection);
    xcb_flush(connection);
  } else {
    XFlush(display);
  }
  previous_ = r;
  if (!warmedSecond_) {
    warmedSecond_ = true;
    Warm(1);
  }
}

}  // namespace forms::qt::x11
