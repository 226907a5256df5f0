#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <stdexcept>

#include "tests/support/peers/x11.h"

namespace peers {

ScreenChanges::ScreenChanges() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("no X server");
  int errorBase = 0;
  if (!XDamageQueryExtension(display_, &eventBase_, &errorBase)) {
    XCloseDisplay(display_);
    throw std::runtime_error("the X server has no DAMAGE extension");
  }
  int major = 0, minor = 0;
  XDamageQueryVersion(display_, &major, &minor);
  // Raw rectangles: one report per request drawn, never merged with the
  // ones before, so each keeps the time it was drawn at.
  damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
  XSync(display_, False);
}

ScreenChanges::~ScreenChanges() {
  XDamageDestroy(display_, damage_);
  XCloseDisplay(display_);
}

std::vector<ScreenChange> ScreenChanges::Next(std::chrono::milliseconds timeout) {
  std::vector<ScreenChange> changes;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Bounded, so that a caller watching a busy screen still gets control.
  constexpr std::size_t kMostAtOnce = 8192;
  for (;;) {
    while (changes.size() < kMostAtOnce && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != eventBase_ + XDamageNotify) continue;
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      ScreenChange c;
      c.serverMs = static_cast<std::uint32_t>(d.timestamp);
      c.received = std::chrono::steady_clock::now();
      c.x = d.area.x;
      c.y = d.area.y;
      c.width = d.area.width;
      c.height = d.area.height;
      c.last = !d.more;
      changes.push_back(c);
    }
    if (!changes.empty()) return changes;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return changes;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0) return changes;  // EINTR: the caller decides
  }
}

}  // namespace peers
