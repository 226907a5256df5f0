// The player's backends on Linux.
#include "app/backends.h"
#include "platform/forms/qt/qtforms.h"
#include "platform/host/pam/pamcheck.h"
#include "platform/media/sdl/sdlplayer.h"
#include "platform/registry/regfile/regfile.h"

namespace slidesaver {

PlatformBackends CreatePlatformBackends(int& argc, char** argv) {
  PlatformBackends platform;
  platform.App = forms::qt::CreateApplication(argc, argv);
  platform.Registry = registry::OpenUserRegistry();
  forms::Application* app = platform.App.get();
  platform.Player = media::CreateSdlPlayer([app](std::function<void()> fn) { app->Post(std::move(fn)); });
  platform.Passwords = host::CreatePamChecker();
  platform.DesktopSettings = platform.Registry.get();
  return platform;
}

}  // namespace slidesaver
