// The screen-saver host: decides the mode from the command line, arranges
// the window for it, answers whether the saver may end, and puts everything
// back when it goes. It stands in for the host component of the Windows
// saver, with the X11 screen-saver conventions beside the Windows switches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/registry/registry.h"

namespace host {

enum class SaverMode { Config, Saver, Preview, Password };

// A command line this program cannot act on ("--package" without a file).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  SaverMode mode = SaverMode::Config;
  // "/p 12345": the host's preview window.
  std::uint64_t previewWindow = 0;
  // The switch was "C" (the display settings asked for the dialog).
  bool fromDisplaySettings = false;
  // Saver mode drawn into a window an X11 screen-saver host owns ("-root",
  // "-window-id ID", $XSCREENSAVER_WINDOW); that host owns the input too.
  std::optional<std::uint64_t> targetWindow;
  bool rootWindow = false;
  // "--package FILE": the package is read from FILE instead of our own file.
  std::string packagePath;
};

// args without the program name. The first argument, upper-cased, with its
// first character dropped, gives the mode by its next character: "P"
// preview (the second argument is the window), "S" saver, "A" password
// change, anything else (and nothing) configuration. "--package FILE" may
// come first; "-root", "-window-id ID" and $XSCREENSAVER_WINDOW (passed as
// xscreensaverWindow, nullptr when unset) select saver mode in that window.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow);

class ScreenSaver {
 public:
  virtual ~ScreenSaver() = default;  // restores cursor and system state
  virtual SaverMode Mode() const = 0;
  // Whether the saver's own input filter should run (false when an X11
  // screen-saver host owns the input, and outside saver mode).
  virtual bool HandlesInput() const = 0;
  // Whether the saver may end now: shows the cursor, and when the user's
  // desktop settings demand a password asks for it, hiding the cursor again
  // on a refusal.
  virtual bool ClosePermission() = 0;
};

// Arranges form for the mode of cmd. desktopSettings is the registry the
// "Control Panel\Desktop" values are read from (nullptr: none).
std::unique_ptr<ScreenSaver> CreateScreenSaver(const CommandLine& cmd, forms::Application& app,
                                               registry::Registry* desktopSettings);

}  // namespace host
