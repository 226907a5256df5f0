// The platform backends the player runs on, one set per system: Qt,
// SDL2_mixer, the .reg file and PAM on Linux (backends_linux.cpp); Win32
// windows, MCI and the registry on Windows (backends_win32.cpp). RunSaver
// takes them from here, so it reads the same on both.
#pragma once

#include <memory>
#include <optional>

#include "platform/forms/forms.h"
#include "platform/host/password.h"
#include "platform/media/player.h"
#include "platform/registry/registry.h"
#include "raster/raster.h"

namespace slidesaver {

// Destroyed bottom up: the application outlives everything that posts to it.
struct PlatformBackends {
  std::unique_ptr<forms::Application> App;
  std::unique_ptr<registry::Registry> Registry;
  std::unique_ptr<media::MediaPlayer> Player;
  std::unique_ptr<host::PasswordChecker> Passwords;
  // Where the host reads whether the saver asks for a password; nullptr
  // where the system itself locks the session after a saver.
  registry::Registry* DesktopSettings = nullptr;
};

// The user's settings store, opened before the toolkit starts.
std::unique_ptr<registry::Registry> OpenSettingsStore();

// Where a full-screen window will lie (with wholeRoot: the root window),
// found before the toolkit starts, so that the first picture can be decoded
// meanwhile; nullopt where that is not known early or nothing would be won.
std::optional<raster::Rect> ScreenBeforeToolkit(bool wholeRoot);

// argc and argv as main got them; the toolkit may keep referring to them.
// With devicePixels the windows are laid out in the monitors' own pixels
// (the saver and the preview); without, in the toolkit's scaled ones (the
// dialogs).
PlatformBackends CreatePlatformBackends(std::unique_ptr<registry::Registry> registry, int& argc, char** argv,
                                        bool devicePixels);

}  // namespace slidesaver
