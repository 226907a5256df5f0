// The player's backends on Windows.
#include "app/backends.h"
#include "platform/forms/win32/winforms.h"
#include "platform/media/mci/mciplayer.h"
#include "platform/registry/win32/winregistry.h"

namespace slidesaver {

PlatformBackends CreatePlatformBackends(int& argc, char** argv) {
  (void)argc;
  (void)argv;
  PlatformBackends platform;
  platform.App = forms::win32::CreateApplication();
  platform.Registry = registry::OpenUserRegistry();
  platform.Player = media::CreateMciPlayer();
  // Windows NT and later lock a password-protected session themselves once
  // the saver has ended, so the saver asks for no password and its close
  // permission is always granted; no checker and no desktop settings.
  return platform;
}

}  // namespace slidesaver
