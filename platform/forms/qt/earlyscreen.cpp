// The X server asked before Qt starts, over a connection of our own: whether
// it answers, and its screen, so that work which depends on the screen's size
// can run while Qt starts.
#include "platform/forms/qt/qtforms.h"
#include "platform/forms/qt/x11.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace forms::qt {

namespace {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Until Qt has a connection of its own.
Connection early;
int earlyScreen = 0;

// Connects anew to the server at $DISPLAY; true when it answered. The new
// connection is made before the old one closes, so the server never sees
// its last client leave.
bool ConnectEarly() {
  early.reset(xcb_connect(nullptr, &earlyScreen));
  if (xcb_connection_has_error(early.get())) early.reset();
  return early != nullptr;
}

// The monitor Qt puts a full-screen window on: the primary one, otherwise
// the first; nullopt when the server has no monitor list (RandR before 1.5).
std::optional<raster::Rect> PrimaryMonitor(xcb_connection_t* c, xcb_window_t root) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (!randr || !randr->present) return std::nullopt;
  const Reply<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  if (!version || (version->major_version == 1 && version->minor_version < 5)) return std::nullopt;
  const Reply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
  if (!monitors) return std::nullopt;
  std::optional<raster::Rect> chosen;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& m = *it.data;
    const raster::Rect r{m.x, m.y, m.x + m.width, m.y + m.height};
    if (m.primary) return r;
    if (!chosen) chosen = r;
  }
  return chosen;
}

}  // namespace

bool XServerAnswers() { return ConnectEarly(); }

std::optional<raster::Rect> ScreenBeforeStart(bool wholeRoot) {
  if (!ConnectEarly()) return std::nullopt;
  Connection& c = early;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < earlyScreen && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem <= 0) return std::nullopt;
  const xcb_screen_t& screen = *it.data;
  if (!wholeRoot) {
    if (std::optional<raster::Rect> monitor = PrimaryMonitor(c.get(), screen.root)) return monitor;
  }
  return raster::Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels};
}

void CloseEarlyConnection() { early.reset(); }

}  // namespace forms::qt
