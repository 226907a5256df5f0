// The platform backends the player runs on, one set per system: Qt,
// SDL2_mixer, the .reg file and PAM on Linux (backends_linux.cpp); Win32
// windows, MCI and the registry on Windows (backends_win32.cpp). RunSaver
// takes them from here, so it reads the same on both.
//
// The window system is chosen at run time from the system's list of them
// (WindowSystems): the first whose display answers, or the one the
// environment variable SLIDESAVER_BACKEND names. A new window system is one
// more row in that list and a driver folder of its own in platform/forms/.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/forms/forms.h"
#include "platform/host/password.h"
#include "platform/media/player.h"
#include "platform/registry/registry.h"
#include "raster/raster.h"

namespace slidesaver {

// One window system the player can run on.
struct WindowSystem {
  const char* name;  // what SLIDESAVER_BACKEND calls it
  // What answering takes, for the message when it does not ("an X server
  // at $DISPLAY").
  const char* needs;
  // Whether its display answers; asked before anything else starts.
  bool (*answers)();
  // Where a full-screen window will lie (with wholeRoot: the root window),
  // found before the toolkit starts, so that the first picture can be
  // decoded meanwhile; nullopt where that is not known early or nothing
  // would be won.
  std::optional<raster::Rect> (*screenBeforeStart)(bool wholeRoot);
  // The application and its main form. argc and argv as main got them; the
  // toolkit may keep referring to them. With devicePixels the windows are
  // laid out in the monitors' own pixels (the saver and the preview);
  // without, in the toolkit's scaled ones (the dialogs).
  std::unique_ptr<forms::Application> (*createApplication)(int& argc, char** argv, bool devicePixels);
};

// The window systems of this build, in the order they are tried.
std::span<const WindowSystem> WindowSystems();

// The window system chosen, or why there is none: one line for stderr.
struct WindowSystemChoice {
  const WindowSystem* system = nullptr;
  std::string problem;
};

// Chooses from systems. With requested (SLIDESAVER_BACKEND's value; null or
// empty when it is not set) the system of exactly that name, when its
// display answers; without, the first whose display answers. Displays are
// asked in order and no further than the choice.
WindowSystemChoice ChooseWindowSystem(std::span<const WindowSystem> systems, const char* requested);

// Destroyed bottom up: the application outlives everything that posts to it.
struct PlatformBackends {
  std::unique_ptr<forms::Application> app;
  std::unique_ptr<registry::Registry> settingsStore;
  std::unique_ptr<media::MediaPlayer> player;
  std::unique_ptr<host::PasswordChecker> passwords;
  // Where the host reads whether the saver asks for a password; nullptr
  // where the system itself locks the session after a saver.
  registry::Registry* desktopSettings = nullptr;
};

// The user's settings store, opened before the toolkit starts.
std::unique_ptr<registry::Registry> OpenSettingsStore();

// The backends, with the application on windowSystem (see
// WindowSystem::createApplication for argc, argv and devicePixels).
PlatformBackends CreatePlatformBackends(const WindowSystem& windowSystem,
                                        std::unique_ptr<registry::Registry> registry, int& argc, char** argv,
                                        bool devicePixels);

}  // namespace slidesaver
