// Telling the running desktop about a new wallpaper, which on Windows the
// system does by itself once the desktop settings are written. Linux
// desktops keep their own settings: GNOME and the desktops built on it
// (Budgie, Unity, Pantheon) read org.gnome.desktop.background, Cinnamon
// and MATE their own schemas, all through gsettings; Xfce reads xfconf.
// Anything else (a bare window manager, an X server alone) shows the root
// window's background, which is set directly.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "raster/raster.h"

namespace shell {

enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Other };

// The desktop a session runs by $XDG_CURRENT_DESKTOP (a colon-separated
// list, any case), else $DESKTOP_SESSION; nullptr for either means unset.
DesktopKind DesktopOf(const char* xdgCurrentDesktop, const char* desktopSession);

// "file://" and path with every byte but letters, digits, "-._~/"
// percent-encoded, as a GSettings picture-uri wants it.
std::string FileUri(std::string_view path);

// The wallpaper's pixels, decoded by the caller's picture decoders. Asked
// only where the system shows pixels rather than a file (the X root
// window); it may throw.
using WallpaperPixels = std::function<raster::Bitmap()>;

// Makes the bitmap at path (a full path) the running desktop's wallpaper,
// centred or stretched, the way the session's desktop expects it; without a
// desktop that answers, on the X root window of $DISPLAY with the pixels
// decode gives. Failures are reported on stderr and otherwise ignored, as
// the settings are written already. Returns whether some way succeeded.
bool ApplyWallpaper(const std::string& path, bool stretched, const WallpaperPixels& decode);

}  // namespace shell
