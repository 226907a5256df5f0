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

// A command line this program cannot act on: "--package" without a file or
// given twice, "-window-id" without a window id, a preview switch without a
// decimal window handle, an unknown "--word" option, a window to draw in that
// does not exist.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  SaverMode mode = SaverMode::Config;
  // "/p 12345": the host's preview window.
  std::uint64_t previewWindow = 0;
  // The switch was "C" (the display settings asked for the dialog).
  bool fromDisplaySettings = false;
  // "/c:12345": the window that asked for the dialog, which then owns it.
  std::uint64_t ownerWindow = 0;
  // Saver mode drawn into a window an X11 screen-saver host owns; that host
  // owns the input too. targetWindow is the window from "-window-id ID" or
  // $XSCREENSAVER_WINDOW; rootWindow is "-root" without that variable, the
  // screen's root window, whose id only the forms layer knows.
  std::optional<std::uint64_t> targetWindow;
  bool rootWindow = false;
  // "--package FILE": the package is read from FILE instead of our own file.
  std::string packagePath;
};

// args without the program name.
//
// "--package FILE" is taken out first, wherever it stands, so it can go
// before the switch or after it; the rest is read as if it were not there.
//
// Any other argument of two dashes and a word is a UsageError.
//
// Then the X11 conventions, since "-root" would otherwise read as the switch
// "R", each also with two dashes ("--root", "--window-id ID"):
// "-window-id ID" (decimal, or hex with "0x") draws into window ID;
// "-root" into $XSCREENSAVER_WINDOW (passed as xscreensaverWindow, nullptr
// when unset) or, without it, the root window; the variable alone draws
// into its window too. All three select saver mode. A variable that is empty
// or holds no window id is ignored, as if unset.
//
// Otherwise the Windows rule: the first argument, upper-cased, with its first
// character (the switch character, whatever it is) dropped, gives the mode
// by its next character: "P" preview, "S" saver, "A" password change,
// anything else (also "C", a lone character, nothing at all) configuration.
// For "P" the second argument must be the preview window as a non-zero
// decimal handle ("/p:123" carries none); the switch alone would leave a
// preview with nowhere to show, so it is a UsageError. Further arguments
// are ignored. "C" may carry the asking window as ":" and a non-zero decimal
// handle ("/c:123"); anything else after it is ignored.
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

class PasswordChecker;

// Arranges app's main form for the mode of cmd: embedded in the preview
// window (152 x 112, no input); full screen with the cursor hidden; filling
// an X11 host's window; or a 531 x 305 dialog, owned by the window that asked
// for it when the command line names one. In password change mode it
// shows the password settings dialog (password.h) and terminates app.
// desktopSettings is the registry the "Control Panel\Desktop" values are
// read from and written to (nullptr: none). passwords checks the login
// password when "ScreenSaveUsePassword" asks for one; without it such a
// saver cannot be ended by input at all. Throws UsageError when the window
// to draw in does not exist.
std::unique_ptr<ScreenSaver> CreateScreenSaver(const CommandLine& cmd, forms::Application& app,
                                               registry::Registry* desktopSettings,
                                               PasswordChecker* passwords = nullptr);

}  // namespace host
