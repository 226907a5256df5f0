// The player's backends on Linux.
#include "app/backends.h"

#include <utility>

#include "platform/forms/qt/qtforms.h"
#include "platform/host/pam/pamcheck.h"
#include "platform/media/sdl/sdlplayer.h"
#include "platform/registry/regfile/regfile.h"

namespace slidesaver {

std::unique_ptr<registry::Registry> OpenSettingsStore() { return registry::OpenUserRegistry(); }

std::optional<raster::Rect> ScreenBeforeToolkit(bool wholeRoot) {
  return forms::qt::ScreenBeforeStart(wholeRoot);
}

PlatformBackends CreatePlatformBackends(std::unique_ptr<registry::Registry> registry, int& argc, char** argv,
                                        bool devicePixels) {
  PlatformBackends platform;
  platform.App = forms::qt::CreateApplication(
      argc, argv, devicePixels ? forms::qt::Scaling::DevicePixels : forms::qt::Scaling::Toolkit);
  platform.Registry = std::move(registry);
  forms::Application* app = platform.App.get();
  platform.Player = media::CreateSdlPlayer([app](std::function<void()> fn) { app->Post(std::move(fn)); });
  platform.Passwords = host::CreatePamChecker();
  platform.DesktopSettings = platform.Registry.get();
  return platform;
}

}  // namespace slidesaver
