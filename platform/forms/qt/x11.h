// The few X11 requests the Qt backend makes itself, on Qt's own connection:
// foreign windows' geometry, the root window, the taskbar hints, and the
// end of a window we were embedded in. Every function does nothing (or
// answers "no window") when Qt runs on another platform, such as offscreen.
#pragma once

#include <cstdint>

#include "raster/raster.h"

namespace forms::qt::x11 {

// Whether Qt talks to an X server.
bool Available();

// The root window of the first screen; 0 without X11.
std::uint32_t RootWindow();

// The window's position within its parent and its size; an empty rectangle
// when there is no such window.
raster::Rect WindowGeometry(std::uint64_t window);

// Keeps the window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR,
// _NET_WM_STATE_SKIP_PAGER). An unmapped window gets the hints in its
// property, which Qt merges with its own states when it maps the window; a
// mapped one asks the window manager.
void SkipTaskbar(std::uint64_t window, bool mapped);

// If the xcb event reports that a window was destroyed, that window's id;
// otherwise 0.
std::uint32_t DestroyedWindow(const void* xcbEvent);

}  // namespace forms::qt::x11

namespace forms::qt {

// Closes the connection XServerAnswers or ScreenBeforeStart kept open. It
// stays open until Qt has connected: an X server whose last client leaves
// resets itself, which would hold Qt's connection back by tens of
// milliseconds.
void CloseEarlyConnection();

}  // namespace forms::qt
