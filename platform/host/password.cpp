/*
 * Reads and writes the "ScreenSaveUsePassword" desktop setting, asks for the password, and shows
 * the "/a" settings dialog. AskForLoginPassword takes the password into a locked buffer that is
 * wiped when it goes out of scope, and hands only the typed bytes to the PasswordChecker.
 * ShowPasswordSettings reads the current setting through PasswordProtectionOn when it opens, and
 * writes it through WritePasswordProtection only when OK is pressed.
 */
#include "platform/host/password.h"

#include <string.h>
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/prctl.h>
#endif

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace host {
namespace {

constexpr const char kUsePassword[] = "ScreenSaveUsePassword";
constexpr const char kAskCaption[] = "屏幕保护程序";
constexpr const char kAskPrompt[] = "屏幕保护程序受密码保护。\n请输入您登录系统的密码:";

// The longest password the dialog takes, in UTF-8 bytes.
constexpr std::size_t kMaxPassword = 512;

// The dialog's controls, as the form designer would store them.
const forms::ControlSpec kSettingsControls[] = {
    {forms::ControlKind::Label, "lbExplain", "", 12, 12, 336, 50,
     "需要密码保护时，屏幕保护程序在结束前要求输入您登录系统的账户密码。"
     "它没有自己的密码，更改登录密码请使用系统的账户设置。",
     0, 0, 0, forms::kWordWrap},
    {forms::ControlKind::CheckBox, "cbUsePassword", "", 12, 70, 336, 20,
     "结束屏幕保护程序时要求输入密码(&P)"},
    {forms::ControlKind::Button, "btnOK", "", 186, 108, 75, 25, "确定", 0, 0, 0, forms::kDefaultButton},
    {forms::ControlKind::Button, "btnCancel", "", 273, 108, 75, 25, "取消", 0, 0, 0, forms::kCancelButton},
};
constexpr int kSettingsWidth = 360;
constexpr int kSettingsHeight = 145;

// A number as Windows' own readers take it: optional spaces around an
// optionally signed decimal.
bool NonZeroNumber(const std::string& text) {
  // Spaces are trimmed from both ends. For example, " +12 " parses "12" and gives true, "0" gives
  // false, and "1x" stops before the "x", so stop differs from last and the result is false.
  std::size_t begin = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ');
  // For an empty or all-space text, end is npos as well, so returning here keeps end + 1 from
  // being used.
  if (begin == std::string::npos) return false;
  // from_chars takes no leading '+', so it is skipped here; a '-' is parsed, and "-3" counts as
  // on.
  if (text[begin] == '+') ++begin;
  long long value = 0;
  const char* last = text.data() + end + 1;
  const auto [stop, error] = std::from_chars(text.data() + begin, last, value);
  return error == std::errc() && stop == last && value != 0;
}

// The password's one buffer: kept out of swap where the system allows it,
// and wiped however the check ends.
class SecretBuffer {
 public:
#if defined(__linux__)
  // mlock can fail, for example under a locked-memory limit; locked_ records that, so munlock only
  // undoes a lock that was made.
  SecretBuffer() { locked_ = ::mlock(bytes_.data(), bytes_.size()) == 0; }
  ~SecretBuffer() {
    explicit_bzero(bytes_.data(), bytes_.size());
    if (locked_) ::munlock(bytes_.data(), bytes_.size());
  }
#else
  SecretBuffer() = default;
  ~SecretBuffer() {
    // Volatile stores the compiler may not drop as dead.
    for (volatile char& c : bytes_) c = 0;
  }
#endif
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  std::span<char> Span() { return bytes_; }

 private:
  std::array<char, kMaxPassword> bytes_{};
  bool locked_ = false;
};

}  // namespace

registry::KeyPath DesktopSettingsPath() { return {"Control Panel", "Desktop"}; }

bool PasswordProtectionOn(registry::Registry* desktopSettings) {
  if (desktopSettings == nullptr) return false;
  try {
    const std::unique_ptr<registry::RegistryKey> key = desktopSettings->OpenKey(DesktopSettingsPath(), false);
    // A missing key or value means protection is off, just as a missing store does.
    if (!key || !key->ValueExists(kUsePassword)) return false;
    try {
      // A value stored as a string makes ReadInteger throw RegistryError, and the string reading
      // is tried instead. If that also fails, the outer handler reports it as unreadable.
      return key->ReadInteger(kUsePassword) != 0;
    } catch (const registry::RegistryError&) {
      return NonZeroNumber(key->ReadString(kUsePassword));  // the usual type
    }
  } catch (const registry::RegistryError& e) {
    std::fprintf(stderr, "slidesaver: the password setting cannot be read: %s\n", e.what());
    return false;
  }
}

void WritePasswordProtection(registry::Registry& desktopSettings, bool on) {
  const std::unique_ptr<registry::RegistryKey> key = desktopSettings.OpenKey(DesktopSettingsPath(), true);
  // Probes the stored type so that an integer stays an integer; a missing value and a string value
  // are both written as strings.
  bool integer = false;
  if (key->ValueExists(kUsePassword)) {
    try {
      key->ReadInteger(kUsePassword);
      integer = true;
    } catch (const registry::RegistryError&) {
    }
  }
  if (integer) {
    key->WriteInteger(kUsePassword, on ? 1 : 0);
  } else {
    key->WriteString(kUsePassword, on ? "1" : "0");
  }
  // Any RegistryError from the writes propagates before this point, to the caller.
  key->CloseKey();
}

bool AskForLoginPassword(forms::Application& app, PasswordChecker& checker) {
  // A core file or a debugger attached by the same user could read the
  // password out of this process.
#if defined(__linux__)
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
  SecretBuffer secret;
  // A negative length means the dialog was cancelled; otherwise it is the number of bytes written
  // into the span, at most kMaxPassword.
  const int length = app.AskPassword(kAskCaption, kAskPrompt, secret.Span());
  if (length < 0) return false;
  // Only the first length bytes reach the checker, for example 5 for a five-byte password. The
  // whole buffer is wiped when secret is destroyed, on every return path.
  return checker.Check(secret.Span().first(static_cast<std::size_t>(length)));
}

void ShowPasswordSettings(forms::Application& app, registry::Registry* desktopSettings) {
  std::unique_ptr<forms::Form> dialog = app.MainForm().CreateOwnedForm();
  dialog->SetCaption("屏幕保护程序密码");
  dialog->SetFont("宋体", 12);
  dialog->MakeDialog(kSettingsWidth, kSettingsHeight);
  dialog->CreateControls(kSettingsControls);
  forms::Control* check = dialog->FindControl("cbUsePassword");
  forms::Control* ok = dialog->FindControl("btnOK");
  forms::Control* cancel = dialog->FindControl("btnCancel");
  check->SetChecked(PasswordProtectionOn(desktopSettings));
  // Without a store the box shows off, since PasswordProtectionOn gives false for nullptr, and it
  // cannot be changed.
  check->SetEnabled(desktopSettings != nullptr);
  forms::Form& form = *dialog;
  // The handlers capture locals by reference, so they are only valid while ShowModal runs; they
  // are cleared after it returns.
  ok->OnClick = [&] {
    if (desktopSettings != nullptr) {
      try {
        WritePasswordProtection(*desktopSettings, check->Checked());
      } catch (const registry::RegistryError& e) {
        app.MessageBox(std::string("设置无法保存:\n") + e.what(), "屏幕保护程序密码",
                       forms::MessageBoxIcon::Error);
        // After a failed write the dialog stays open, so the user can try again or cancel.
        return;
      }
    }
    form.Close();
  };
  cancel->OnClick = [&] { form.Close(); };
  dialog->ShowModal();
  ok->OnClick = nullptr;
  cancel->OnClick = nullptr;
}

}  // namespace host
