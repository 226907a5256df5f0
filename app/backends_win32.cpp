// The player's backends on Windows.
#include "app/backends.h"

#include <utility>

#include "platform/forms/win32/winforms.h"
#include "platform/media/mci/mciplayer.h"
#include "platform/registry/win32/winregistry.h"

namespace slidesaver {

namespace {

// The desktop is always there for a program Windows started.
bool DesktopAnswers() { return true; }

// The window system needs no start-up worth overlapping.
std::optional<raster::Rect> NoScreenBeforeStart(bool /*wholeRoot*/) { return std::nullopt; }

std::unique_ptr<forms::Application> CreateWin32Application(int& /*argc*/, char** /*argv*/,
                                                           bool /*devicePixels*/) {
  // The program's manifest declares per-monitor awareness for every mode.
  return forms::win32::CreateApplication();
}

constexpr WindowSystem kWindowSystems[] = {
    {"win32", "the Windows desktop", DesktopAnswers, NoScreenBeforeStart, CreateWin32Application},
};

}  // namespace

std::span<const WindowSystem> WindowSystems() { return kWindowSystems; }

std::unique_ptr<registry::Registry> OpenSettingsStore() { return registry::OpenUserRegistry(); }

PlatformBackends CreatePlatformBackends(const WindowSystem& windowSystem,
                                        std::unique_ptr<registry::Registry> registry, int& argc, char** argv,
                                        bool devicePixels) {
  PlatformBackends platform;
  platform.app = windowSystem.createApplication(argc, argv, devicePixels);
  platform.settingsStore = std::move(registry);
  platform.player = media::CreateMciPlayer();
  // Windows NT and later lock a password-protected session themselves once
  // the saver has ended, so the saver asks for no password and its close
  // permission is always granted; no checker and no desktop settings.
  return platform;
}

}  // namespace slidesaver
