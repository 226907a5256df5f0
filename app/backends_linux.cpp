// The player's backends on Linux.
#include "app/backends.h"

#include <utility>

#include "platform/forms/qt/qtforms.h"
#include "platform/host/pam/pamcheck.h"
#include "platform/media/sdl/sdlplayer.h"
#include "platform/registry/regfile/regfile.h"

namespace slidesaver {

namespace {

// Turns the devicePixels flag into Qt's scaling choice: device pixels for the saver and preview,
// the toolkit's scaled pixels otherwise.
std::unique_ptr<forms::Application> CreateQtApplication(int& argc, char** argv, bool devicePixels) {
  return forms::qt::CreateApplication(
      argc, argv, devicePixels ? forms::qt::Scaling::DevicePixels : forms::qt::Scaling::Toolkit);
}

// The only row, so ChooseWindowSystem asks just for an X server.
constexpr WindowSystem kWindowSystems[] = {
    {"x11", "an X server at $DISPLAY", forms::qt::XServerAnswers, forms::qt::ScreenBeforeStart,
     CreateQtApplication},
};

}  // namespace

std::span<const WindowSystem> WindowSystems() { return kWindowSystems; }

std::unique_ptr<registry::Registry> OpenSettingsStore() { return registry::OpenUserRegistry(); }

PlatformBackends CreatePlatformBackends(const WindowSystem& windowSystem,
                                        std::unique_ptr<registry::Registry> registry, int& argc, char** argv,
                                        bool devicePixels) {
  PlatformBackends platform;
  // The application comes first because the player below posts through it.
  platform.app = windowSystem.createApplication(argc, argv, devicePixels);
  platform.settingsStore = std::move(registry);
  forms::Application* app = platform.app.get();
  // The player's callbacks go to app->Post; the raw pointer stays valid because app is declared
  // first in PlatformBackends and so is destroyed after the player.
  platform.player = media::CreateSdlPlayer([app](std::function<void()> fn) { app->Post(std::move(fn)); });
  platform.passwords = host::CreatePamChecker();
  // Does not own the store; the host reads the password setting from the user's own settings.
  platform.desktopSettings = platform.settingsStore.get();
  return platform;
}

}  // namespace slidesaver
