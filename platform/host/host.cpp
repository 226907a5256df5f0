// The screen-saver host: the mode from the command line, and SaverHost,
// which arranges the main form for it through the forms layer alone.
#include "platform/host/host.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "platform/host/password.h"

namespace host {
namespace {

// The Windows preview pane.
constexpr raster::Rect kPreviewRect{0, 0, 152, 112};
// The settings dialog's client area, the size of the settings panel.
constexpr int kDialogWidth = 531;
constexpr int kDialogHeight = 305;

// All digits of text in base, without sign or spaces, and not zero: no
// window has the id 0.
std::optional<std::uint64_t> ParseNonZero(std::string_view text, int base) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end || value == 0) return std::nullopt;
  return value;
}

// An X11 window id as hosts print it: hex with "0x", or decimal.
std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseNonZero(text.substr(2), 16);
  }
  return ParseNonZero(text, 10);
}

// "--package FILE" out of args, wherever it stands.
std::vector<std::string> TakePackageOption(const std::vector<std::string>& args, std::string& packagePath) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--package") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError("--package needs a file name");
    if (!packagePath.empty()) throw UsageError("--package is given twice");
    packagePath = args[++i];
  }
  return rest;
}

// "-window-id ID", "-root" and $XSCREENSAVER_WINDOW; false when none of
// them is there. xscreensaver 6 passes "--root" and "--window-id", older
// hosts the one-dash forms, so both spellings count.
bool ReadX11Conventions(const std::vector<std::string>& args, const char* xscreensaverWindow,
                        CommandLine& cmd) {
  bool root = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-root" || args[i] == "--root") {
      root = true;
    } else if (args[i] == "-window-id" || args[i] == "--window-id") {
      const std::optional<std::uint64_t> id = i + 1 < args.size() ? ParseWindowId(args[i + 1]) : std::nullopt;
      if (!id) throw UsageError("-window-id needs a window id (decimal, or hex with 0x)");
      cmd.targetWindow = id;
      ++i;
    }
  }
  if (!cmd.targetWindow && xscreensaverWindow != nullptr) {
    cmd.targetWindow = ParseWindowId(xscreensaverWindow);
  }
  cmd.rootWindow = root && !cmd.targetWindow;
  if (!cmd.targetWindow && !cmd.rootWindow) return false;
  cmd.mode = SaverMode::Saver;
  return true;
}

void ReadWindowsSwitch(const std::vector<std::string>& args, CommandLine& cmd) {
  cmd.mode = SaverMode::Config;
  if (args.empty() || args[0].size() < 2) return;
  char letter = args[0][1];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  switch (letter) {
    case 'P': {
      const std::optional<std::uint64_t> window = args.size() >= 2 ? ParseNonZero(args[1], 10) : std::nullopt;
      if (!window) throw UsageError("the preview switch needs the preview window's decimal handle");
      cmd.mode = SaverMode::Preview;
      cmd.previewWindow = *window;
      break;
    }
    case 'S': cmd.mode = SaverMode::Saver; break;
    case 'A': cmd.mode = SaverMode::Password; break;
    case 'C':
      cmd.fromDisplaySettings = true;
      if (args[0].size() > 3 && args[0][2] == ':') {
        cmd.ownerWindow = ParseNonZero(std::string_view(args[0]).substr(3), 10).value_or(0);
      }
      break;
    default: break;
  }
}

class SaverHost final : public ScreenSaver {
 public:
  SaverHost(const CommandLine& cmd, forms::Application& app, registry::Registry* desktopSettings,
               PasswordChecker* passwords)
      : mode_(cmd.mode), app_(app), desktopSettings_(desktopSettings), passwords_(passwords) {
    forms::Form& form = app.MainForm();
    switch (mode_) {
      case SaverMode::Preview: form.EmbedInto(cmd.previewWindow, kPreviewRect, /*inputEnabled=*/false); break;
      case SaverMode::Saver:
        if (cmd.targetWindow || cmd.rootWindow) {
          EmbedInHostWindow(cmd.targetWindow ? *cmd.targetWindow : app.RootWindow(), form);
        } else {
          // The system keys and the system's own screen-saver start that a
          // Windows saver turns off here have no counterpart for an X11
          // client: the desktop keeps its shortcuts and its idle timers.
          app.ShowCursor(false);
          cursorHidden_ = true;
          form.MakeFullScreen();
        }
        break;
      case SaverMode::Config:
        // Called from the display settings ("/c:HWND"), the dialog belongs
        // to their window, which stays locked until it ends; a Linux
        // desktop's settings name no window.
        form.MakeDialog(kDialogWidth, kDialogHeight);
        if (cmd.ownerWindow != 0) form.MakeOwnedBy(cmd.ownerWindow);
        break;
      case SaverMode::Password:
        ShowPasswordSettings(app, desktopSettings);
        app.Terminate();
        break;
    }
  }

  ~SaverHost() override {
    if (!cursorHidden_) return;
    try {
      app_.ShowCursor(true);
    } catch (...) {
      // Going away anyway; the cursor comes back with the process's end.
    }
  }

  SaverMode Mode() const override { return mode_; }

  bool HandlesInput() const override { return mode_ == SaverMode::Saver && !embeddedInHost_; }

  bool ClosePermission() override {
    app_.ShowCursor(true);
    cursorHidden_ = false;
    // In an X11 host's window that host locks the screen, not we.
    if (!HandlesInput() || PasswordAccepted()) return true;
    app_.ShowCursor(false);
    cursorHidden_ = true;
    return false;
  }

 private:
  // Fills the host's window, which keeps the input; the pointer is the
  // host's to hide.
  void EmbedInHostWindow(std::uint64_t window, forms::Form& form) {
    const raster::Rect rect = app_.NativeWindowRect(window);
    if (rect.Empty()) throw UsageError("there is no window " + std::to_string(window) + " to draw in");
    form.EmbedInto(window, {0, 0, rect.Width(), rect.Height()}, /*inputEnabled=*/false);
    embeddedInHost_ = true;
  }

  // Whether the user may leave the saver: always, unless the desktop
  // settings ask for the password, which must then be the login password.
  // The setting is read anew each time, so a change made meanwhile counts.
  bool PasswordAccepted() {
    if (!PasswordProtectionOn(desktopSettings_)) return true;
    return passwords_ != nullptr && AskForLoginPassword(app_, *passwords_);
  }

  const SaverMode mode_;
  forms::Application& app_;
  registry::Registry* const desktopSettings_;
  PasswordChecker* const passwords_;
  bool cursorHidden_ = false;
  bool embeddedInHost_ = false;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow) {
  CommandLine cmd;
  const std::vector<std::string> rest = TakePackageOption(args, cmd.packagePath);
  // Windows switches have one character before the letter; a word after two
  // dashes is ours or xscreensaver's, and one we do not know is a mistake
  // rather than a request for the settings dialog.
  for (const std::string& arg : rest) {
    if (arg.size() > 2 && arg.starts_with("--") && arg != "--root" && arg != "--window-id") {
      throw UsageError("unknown option " + arg);
    }
  }
  if (!ReadX11Conventions(rest, xscreensaverWindow, cmd)) ReadWindowsSwitch(rest, cmd);
  return cmd;
}

std::unique_ptr<ScreenSaver> CreateScreenSaver(const CommandLine& cmd, forms::Application& app,
                                               registry::Registry* desktopSettings,
                                               PasswordChecker* passwords) {
  return std::make_unique<SaverHost>(cmd, app, desktopSettings, passwords);
}

}  // namespace host
