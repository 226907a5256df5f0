/*
 * The X11 peers: free functions that each open their own connection to the server DISPLAY names,
 * do one job and close it again, and classes that keep one connection for their lifetime.
 * GrabWindow and WindowStates install RecordError around their requests and sync before putting
 * the previous handler back, so an error on a missing window arrives while RecordError is in place
 * and becomes an empty result. Pixels leave as 0xFFRRGGBB.
 */
#include "tests/support/peers/x11.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <bit>
#include <stdexcept>
#include <thread>

#include "platform/pictures/imagefile.h"

namespace peers {

namespace {

// Requests on a window that is not there (or not viewable) must fail the
// grab, not end the test program, which is what Xlib's default handler does.
int g_lastError = 0;
// Keeps only the code of the latest error, and returning 0 lets the program carry on. Callers
// reset g_lastError before their requests and read it after an XSync.
extern "C" int RecordError(Display*, XErrorEvent* event) {
  g_lastError = event->error_code;
  return 0;
}

// An 8-bit channel from a pixel by its mask.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  // Scales a channel of any width to 0..255. For the 5-bit mask 0xF800, shift is 11 and max is 31,
  // so a field of 31 gives 255 and 16 gives 16*255/31 = 131; an 8-bit mask leaves the value
  // unchanged.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

raster::Bitmap GrabWindow(std::uint64_t window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  const Window target = window ? static_cast<Window>(window) : DefaultRootWindow(display);
  auto* previous = XSetErrorHandler(RecordError);
  g_lastError = 0;
  raster::Bitmap bitmap;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, target, &attributes) && attributes.map_state == IsViewable) {
    XImage* image = XGetImage(display, target, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
      bitmap.SetSize(attributes.width, attributes.height);
      for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          bitmap.Set(x, y,
                     0xff000000u | (Channel(p, image->red_mask) << 16) |
                         (Channel(p, image->green_mask) << 8) | Channel(p, image->blue_mask));
        }
      }
      XDestroyImage(image);
    }
  }
  // The sync makes the server answer every request above, so any error is recorded before the
  // handler is restored. Any error then discards the bitmap, even one already filled.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return g_lastError ? raster::Bitmap{} : bitmap;
}

std::vector<std::string> WindowStates(std::uint64_t window) {
  std::vector<std::string> names;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return names;
  auto* previous = XSetErrorHandler(RecordError);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  // Reads up to 1024 32-bit units without deleting the property. A window without it, or with
  // another format, leaves names empty.
  if (XGetWindowProperty(display, static_cast<Window>(window), state, 0, 1024, False, XA_ATOM, &type, &format,
                         &count, &remaining, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit properties back as longs.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (char* name = XGetAtomName(display, atoms[i])) {
        names.emplace_back(name);
        XFree(name);
      }
    }
  }
  if (data) XFree(data);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return names;
}

bool SaveScreenshot(const raster::Bitmap& bitmap, const std::string& path) {
  std::string error;
  return pictures::SaveImageFile(bitmap, path, &error);
}

X11Window::X11Window(int x, int y, int width, int height, raster::COLORREF background, std::uint64_t parent) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("no X server");
  const int screen = DefaultScreen(display_);
  const Window parentWindow = parent ? static_cast<Window>(parent) : RootWindow(display_, screen);
  // A TrueColor visual of depth 24 takes 0xRRGGBB as its pixel value.
  const unsigned long pixel = raster::PixelFromColor(background) & 0xffffffu;
  window_ = XCreateSimpleWindow(display_, parentWindow, x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, pixel);
  // Button presses are selected here so that WaitForButtonPress can find them later; structure
  // events serve the map wait below.
  XSelectInput(display_, window_, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display_, window_);
  // Mapped, not just asked to be: wait for the MapNotify.
  XEvent event;
  // Structure events other than the map that arrive first are read and dropped, and the loop
  // blocks until the map arrives.
  do {
    XWindowEvent(display_, window_, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  XSync(display_, False);
}

X11Window::~X11Window() {
  Destroy();
  XCloseDisplay(display_);
}

// Zeroing window_ makes a second call, including the destructor's, do nothing. The sync means the
// window is gone on the server by the time this returns.
void X11Window::Destroy() {
  if (!window_) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
}

void X11Window::TakeFocus() {
  XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

bool X11Window::WaitForButtonPress(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  XEvent event;
  while (std::chrono::steady_clock::now() < deadline) {
    // Only the event queue is checked, so a press queued since construction but before this call
    // also counts. The queue is polled every 10 ms.
    if (XCheckTypedWindowEvent(display_, window_, ButtonPress, &event)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ScreenProbe::ScreenProbe() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("no X server");
}

ScreenProbe::~ScreenProbe() { XCloseDisplay(display_); }

raster::Pixel ScreenProbe::At(int x, int y) {
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  // The servers the tests start are TrueColor at depth 24: 0xRRGGBB.
  const raster::Pixel p = 0xff000000u | (static_cast<raster::Pixel>(XGetPixel(image, 0, 0)) & 0xffffffu);
  XDestroyImage(image);
  return p;
}

bool DisplayAnswers(const std::string& name) {
  Display* display = XOpenDisplay(name.c_str());
  if (display) XCloseDisplay(display);
  return display != nullptr;
}

}  // namespace peers
