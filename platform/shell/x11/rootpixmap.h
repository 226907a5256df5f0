// The X root window's background: what a desktop without its own wallpaper
// shows, set the way xsetroot and Esetroot leave it for others to find.
#pragma once

#include <string>

#include "raster/raster.h"

namespace shell::x11 {

// Makes picture, centred on black or stretched over the screen, the
// background of $DISPLAY's root window, and names the pixmap in the root's
// _XROOTPMAP_ID and ESETROOT_PMAP_ID properties, which compositors and
// pseudo-transparent programs read. The pixmap outlives this process; the
// one an earlier call left there is freed. False, with *error, when there
// is no display or its screen is not a 24- or 32-bit true-colour one.
bool SetRootBackground(const raster::Bitmap& picture, bool stretched, std::string* error);

}  // namespace shell::x11
