#include "platform/shell/x11/rootpixmap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <memory>

namespace shell::x11 {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The pixmap a root property names, or None.
Pixmap PixmapProperty(Display* d, Window root, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Pixmap pixmap = None;
  if (XGetWindowProperty(d, root, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_PIXMAP && format == 32 && count == 1 && data != nullptr) {
    pixmap = *reinterpret_cast<Pixmap*>(data);
  }
  if (data != nullptr) XFree(data);
  return pixmap;
}

// A BadPixmap from killing a client that has gone already is no error.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool SetRootBackground(const raster::Bitmap& picture, bool stretched, std::string* error) {
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  Display* d = display.get();
  if (d == nullptr) {
    *error = "no X display to set the root window's background on";
    return false;
  }
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  const int width = DisplayWidth(d, screen);
  const int height = DisplayHeight(d, screen);
  const int depth = DefaultDepth(d, screen);
  Visual* visual = DefaultVisual(d, screen);
  if ((depth != 24 && depth != 32) || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
      visual->blue_mask != 0xff) {
    *error = "the screen is not a 24-bit true-colour one";
    return false;
  }

  // The screen's picture, as the Windows desktop shows a centred or
  // stretched wallpaper.
  raster::Bitmap frame(width, height, 0xff000000u);
  raster::Canvas canvas(frame);
  if (stretched) {
    canvas.StretchDraw({0, 0, width, height}, picture);
  } else {
    canvas.Draw((width - picture.Width()) / 2, (height - picture.Height()) / 2, picture);
  }

  XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                               reinterpret_cast<char*>(frame.Pixels().data()), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  if (image == nullptr) {
    *error = "cannot make an X image of the wallpaper";
    return false;
  }
  // Pixels are 0xFFRRGGBB words in this machine's byte order.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  const Pixmap pixmap = XCreatePixmap(d, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(depth));
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(d, gc);
  image->data = nullptr;  // the bitmap's memory, not Xlib's to free
  XDestroyImage(image);

  const Atom rootPmap = XInternAtom(d, "_XROOTPMAP_ID", False);
  const Atom esetrootPmap = XInternAtom(d, "ESETROOT_PMAP_ID", False);
  // The pixmap an earlier Esetroot-style setter left: its connection was
  // kept only to keep that pixmap, and killing it frees it.
  const Pixmap old = PixmapProperty(d, root, esetrootPmap);
  if (old != None && old == PixmapProperty(d, root, rootPmap)) {
    XSync(d, False);
    auto* previous = XSetErrorHandler(IgnoreErrors);
    XKillClient(d, old);
    XSync(d, False);
    XSetErrorHandler(previous);
  }
  XChangeProperty(d, root, rootPmap, XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pixmap), 1);
  XChangeProperty(d, root, esetrootPmap, XA_PIXMAP, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pixmap), 1);
  XSetWindowBackgroundPixmap(d, root, pixmap);
  XClearWindow(d, root);
  // The pixmap stays when this connection closes.
  XSetCloseDownMode(d, RetainPermanent);
  XSync(d, False);
  return true;
}

}  // namespace shell::x11
