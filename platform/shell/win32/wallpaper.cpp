// The wallpaper on Windows: the desktop settings are written already, so
// the system is only told to apply them.
#include "platform/shell/wallpaper.h"

#include <cstdio>

#include "platform/shell/win32/wide.h"
#include "platform/shell/win32/winapi.h"

namespace shell {

// The file is named again rather than left out: without a name, the system
// would go back to its default picture instead of reading the settings.
bool ApplyWallpaper(const std::string& path, bool stretched, const WallpaperPixels& decode) {
  (void)stretched;  // "WallpaperStyle" already says it
  (void)decode;     // the system reads the file itself
  std::wstring file = win32::Widen(path);
  if (SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, file.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
    return true;
  }
  const std::string message = "slidesaver: the system did not take the wallpaper " + path + ": " +
                              win32::SystemMessage(GetLastError()) + "\n";
  std::fputs(message.c_str(), stderr);
  return false;
}

}  // namespace shell
