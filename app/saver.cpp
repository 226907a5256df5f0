#include "app/saver.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/backends.h"
#include "package/readdata.h"
#include "platform/host/host.h"
#include "platform/pictures/picture.h"
#include "platform/shell/dirs.h"
#include "platform/shell/opener.h"
#include "platform/shell/process.h"
#include "platform/shell/wallpaper.h"
#include "slideshow/earlypicture.h"
#include "slideshow/preview.h"
#include "slideshow/settingsdialog.h"
#include "slideshow/slideshow.h"

namespace slidesaver {

namespace {

constexpr const char kUsage[] =
    "usage: slidesaver [--package FILE] [/s | /p WINDOW | /c | /a]\n"
    "       slidesaver [--package FILE] -root | -window-id WINDOW\n"
    "  /s            full-screen saver\n"
    "  /p WINDOW     preview inside the X11 window WINDOW (decimal)\n"
    "  /c, nothing   settings dialog\n"
    "  /a            password settings\n"
    "  -root, -window-id WINDOW (also --root, --window-id), $XSCREENSAVER_WINDOW\n"
    "                saver drawn into that window; its owner handles input\n"
    "  --package FILE  show the saver package at the end of FILE instead of\n"
    "                this program's own\n"
    "  -h, --help    this text;  --version  the player's version\n";

// "--help", "-h" or "--version" anywhere but as the file of "--package".
// Answered before the toolkit starts, so they work without a display and
// never reach the package reader.
enum class InfoRequest { None, Help, Version };
InfoRequest FindInfoRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--package") {
      ++i;
    } else if (arg == "--help" || arg == "-h") {
      return InfoRequest::Help;
    } else if (arg == "--version") {
      return InfoRequest::Version;
    }
  }
  return InfoRequest::None;
}

}  // namespace

int RunSaver(int argc, char** argv) {
  switch (FindInfoRequest(argc, argv)) {
    case InfoRequest::Help: std::fputs(kUsage, stdout); return 0;
    case InfoRequest::Version: std::puts("slidesaver " SLIDESAVER_VERSION); return 0;
    case InfoRequest::None: break;
  }
  // Our switches are read before the toolkit sees (and edits) the arguments.
  host::CommandLine cmd;
  try {
    cmd = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                 std::getenv("XSCREENSAVER_WINDOW"));
  } catch (const host::UsageError& e) {
    std::fprintf(stderr, "slidesaver: %s\n%s", e.what(), kUsage);
    return 2;
  }

  // The window system first: a player that cannot show anything says why
  // before it starts anything.
  const WindowSystemChoice windowSystem =
      ChooseWindowSystem(WindowSystems(), std::getenv("SLIDESAVER_BACKEND"));
  if (!windowSystem.system) {
    std::fprintf(stderr, "slidesaver: %s\n", windowSystem.problem.c_str());
    return 1;
  }

  std::unique_ptr<registry::Registry> settings = OpenSettingsStore();
  const std::string packagePath = cmd.packagePath.empty() ? shell::ExecutablePath() : cmd.packagePath;
  // The full-screen saver's first picture decodes while the toolkit starts;
  // until the application handles them, an end signal waits for it.
  std::optional<shell::HeldTerminationSignals> signalsHeld;
  std::unique_ptr<EarlyPicture> early;
  if (cmd.mode == host::SaverMode::Saver && !cmd.targetWindow) {
    signalsHeld.emplace();
    early = EarlyPicture::Start(packagePath, settings.get(),
                                [&] { return windowSystem.system->screenBeforeStart(cmd.rootWindow); });
  }

  // The saver and the preview cover device pixels; the dialogs scale with
  // the desktop.
  const bool devicePixels = cmd.mode == host::SaverMode::Saver || cmd.mode == host::SaverMode::Preview;
  const PlatformBackends platform =
      CreatePlatformBackends(*windowSystem.system, std::move(settings), argc, argv, devicePixels);
  signalsHeld.reset();
  const std::unique_ptr<forms::Application>& app = platform.app;
  app->SetTitle(kStartupTitle);
  const std::unique_ptr<registry::Registry>& registry = platform.settingsStore;
  const std::unique_ptr<media::MediaPlayer>& player = platform.player;
  std::unique_ptr<host::ScreenSaver> screenSaver;
  try {
    screenSaver = host::CreateScreenSaver(cmd, *app, platform.desktopSettings, platform.passwords.get());
  } catch (const host::UsageError& e) {  // the window we were to draw in is gone
    std::fprintf(stderr, "slidesaver: %s\n", e.what());
    return 2;
  }
  if (cmd.mode == host::SaverMode::Password) return 0;  // the host has done all there is to do

  const auto openAddress = [](const std::string& address) { return shell::OpenWebAddress(address); };
  // A package that cannot be read has shown its error box and ends here.
  const auto run = [&app](auto& window) {
    window.Start();
    if (app->Terminated()) return 1;
    app->MainForm().Show();
    return app->Run();
  };
  switch (cmd.mode) {
    case host::SaverMode::Saver: {
      Slideshow slideshow(SlideshowServices{
          .app = *app,
          .player = *player,
          .screenSaver = *screenSaver,
          .settings = registry.get(),
          .openAddress = openAddress,
          .packagePath = packagePath,
          .applyWallpaper =
              [](const std::string& path, bool stretched) {
                shell::ApplyWallpaper(path, stretched, [&path] { return pictures::LoadBitmapFile(path); });
              },
          .early = early.get(),
          // A screen-saver host's window is covered alone; the saver itself
          // covers every monitor.
          .allMonitors = !cmd.targetWindow && !cmd.rootWindow,
      });
      return run(slideshow);
    }
    case host::SaverMode::Preview: {
      PreviewPane preview(*app, packagePath);
      return run(preview);
    }
    default: {
      SettingsDialog dialog(SettingsDialogServices{
          .app = *app,
          .settings = registry.get(),
          .openAddress = openAddress,
          .packagePath = packagePath,
      });
      return run(dialog);
    }
  }
}

}  // namespace slidesaver
