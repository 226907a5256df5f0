// The saver's password protection: whether the user wants it, the question
// put to them before the saver may end, and the password settings dialog
// of the "/a" switch. The password is the user's login password, checked
// the way screen lockers check it; the saver keeps none of its own.
#pragma once

#include <span>

#include "platform/forms/forms.h"
#include "platform/registry/registry.h"

namespace host {

// Checks the login password of the user running the program.
class PasswordChecker {
 public:
  virtual ~PasswordChecker() = default;
  // Whether password (UTF-8, not terminated) is right. A wrong answer may
  // take seconds: the system slows down guessing.
  virtual bool Check(std::span<const char> password) = 0;
};

// "Control Panel\Desktop".
registry::KeyPath DesktopSettingsPath();

// "ScreenSaveUsePassword" under DesktopSettingsPath(), read as Windows
// writes it: a string holding a decimal number ("1"), or a 32-bit integer;
// non-zero is on. A missing store, key or value, and a string that is no
// number, are off; so is a store that cannot be read, which is reported on
// stderr.
bool PasswordProtectionOn(registry::Registry* desktopSettings);

// Writes "ScreenSaveUsePassword" as "1" or "0", or as 1 or 0 when the value
// already is an integer. Throws RegistryError when it cannot be stored.
void WritePasswordProtection(registry::Registry& desktopSettings, bool on);

// Asks for the login password in app's password dialog and checks it.
// False when the dialog was cancelled or the password is wrong. Every copy
// of the password is wiped before it returns, and the process is made
// undumpable first, so no core file can hold it.
bool AskForLoginPassword(forms::Application& app, PasswordChecker& checker);

// The "/a" dialog, modal over app's main form: says that the saver asks for
// the login password and lets the user switch that on or off. OK writes the
// choice to desktopSettings (nullptr: it cannot be saved, the check box is
// disabled); Cancel and the close box write nothing.
void ShowPasswordSettings(forms::Application& app, registry::Registry* desktopSettings);

}  // namespace host
