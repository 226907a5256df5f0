// The player's backends on Windows.
#include "app/backends.h"

#include <utility>

#include "platform/forms/win32/winforms.h"
#include "platform/media/mci/mciplayer.h"
#include "platform/registry/win32/winregistry.h"

namespace slidesaver {

std::unique_ptr<registry::Registry> OpenSettingsStore() { return registry::OpenUserRegistry(); }

// The window system needs no start-up worth overlapping.
std::optional<raster::Rect> ScreenBeforeToolkit(bool /*wholeRoot*/) { return std::nullopt; }

PlatformBackends CreatePlatformBackends(std::unique_ptr<registry::Registry> registry, int& argc, char** argv,
                                        bool devicePixels) {
  (void)argc;
  (void)argv;
  (void)devicePixels;  // the program's manifest declares per-monitor awareness for every mode
  PlatformBackends platform;
  platform.App = forms::win32::CreateApplication();
  platform.Registry = std::move(registry);
  platform.Player = media::CreateMciPlayer();
  // Windows NT and later lock a password-protected session themselves once
  // the saver has ended, so the saver asks for no password and its close
  // permission is always granted; no checker and no desktop settings.
  return platform;
}

}  // namespace slidesaver
