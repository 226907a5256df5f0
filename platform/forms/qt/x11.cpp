/*
 * Small X11 queries and requests over Qt's own xcb connection: whether there is one, the root
 * window, a window's geometry, keeping a window off the taskbar and pager, and the window id of a
 * destroy event. The functions that talk to the server look the connection up on each call and,
 * without one, do nothing or give 0 or an empty rectangle. Window ids come in as 64-bit values and
 * are refused unless they fit X's 32 bits. Replies are held by a unique_ptr that frees them, and
 * errors are freed unread.
 */
#include "platform/forms/qt/x11.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace forms::qt::x11 {

namespace {

xcb_connection_t* Connection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

// xcb replies are malloc'ed.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Interns name, creating the atom if it does not exist yet; a failed round trip gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// An id of 0, or one above 32 bits that the casts to xcb ids would cut short, is refused.
bool IsWindowId(std::uint64_t window) {
  return window != 0 && window <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

bool Available() { return Connection() != nullptr; }

std::uint32_t RootWindow() {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Only the first screen of the setup counts; a setup listing none gives 0.
  return screens.rem > 0 ? screens.data->root : 0;
}

raster::Rect WindowGeometry(std::uint64_t window) {
  xcb_connection_t* c = Connection();
  if (!c || !IsWindowId(window)) return {};
  const auto cookie = xcb_get_geometry(c, static_cast<xcb_drawable_t>(window));
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c, cookie, &error));
  std::free(error);
  // A pixmap id answers a geometry request too, but has no root-relative
  // parent to live in; only windows count.
  if (!reply) return {};
  const auto attributes = xcb_get_window_attributes(c, static_cast<xcb_window_t>(window));
  Reply<xcb_get_window_attributes_reply_t> isWindow(xcb_get_window_attributes_reply(c, attributes, &error));
  std::free(error);
  if (!isWindow) return {};
  // Edges are exclusive: x 10 and width 100 give left 10, right 110.
  return {reply->x, reply->y, reply->x + reply->width, reply->y + reply->height};
}

void SkipTaskbar(std::uint64_t window, bool mapped) {
  xcb_connection_t* c = Connection();
  if (!c || !IsWindowId(window)) return;
  const auto id = static_cast<xcb_window_t>(window);
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t hints[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (mapped) {
    // The window manager owns the property of a mapped window.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1;  // _NET_WM_STATE_ADD
    message.data.data32[1] = hints[0];
    message.data.data32[2] = hints[1];
    message.data.data32[3] = 1;  // from an application
    // Sent to the root with the substructure masks, so the window manager that selects them there
    // receives the request.
    xcb_send_event(c, 0, RootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  } else {
    // Reads up to 1024 atoms of the present state; a hint already there is skipped, so repeated
    // calls append no duplicates.
    const auto cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    const xcb_atom_t* present = nullptr;
    int count = 0;
    if (reply && reply->format == 32) {
      present = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
      // The length is in bytes, four to each 32-bit atom.
      count = xcb_get_property_value_length(reply.get()) / 4;
    }
    for (const xcb_atom_t hint : hints) {
      if (std::find(present, present + count, hint) != present + count) continue;
      xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &hint);
    }
  }
  // Nothing else here sends the requests out, so they are flushed before returning.
  xcb_flush(c);
}

std::uint32_t DestroyedWindow(const void* xcbEvent) {
  const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
  // The top bit marks an event sent by another client; masking it lets such a DestroyNotify count
  // as well, and any other event gives 0.
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return 0;
  return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
}

}  // namespace forms::qt::x11
